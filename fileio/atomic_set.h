#pragma once

#include <string>
#include <vector>

class CAtomicFile;

// Several output files that replace their targets together: after
// CommitTogether either every target holds its new text or every target is
// as it was, whatever fails. The targets' folder is locked for the commit
// (one commit at a time per folder, across processes), the old targets are
// kept as hidden backups until every new file is in place, and a journal
// beside them lets the next writer in that folder finish the commit of a
// process that died during it (SIGKILL, a power cut): it renames the
// remaining new files into place, or after a failed rename puts the old
// ones back. Catchable signals wait until the commit is over.
//
// Every file must be complete (Close() returned true). Returns false with
// `failed` the index of the file whose Error() says why; the temporary
// files are removed then.
bool CommitTogether(const std::vector<CAtomicFile*>& files, size_t& failed);

// Removes, once per process and folder, the files that dead writers left in
// `folder` ("" for the working folder), finishing their interrupted commits.
// Only names of the shape in fileio/temporary_names.h whose process is gone
// are touched.
void RemoveDeadWritersLeftoversOnce(const std::string& folder);

// Takes an output out of the signal handler's list (a commit owns it then).
void ForgetPendingOutput(int slot);
