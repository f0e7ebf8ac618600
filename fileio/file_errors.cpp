/*
 * Turns a system error number, or the program's own kNotRegularFile code, into the reason text of
 * a message, with one fixed text per known number. Numbers that a user would read alike share one
 * text through stacked labels. Any other number gets a generic text that ends in the number
 * itself.
 */
#include "fileio/file_errors.h"

#include <cerrno>
#include <string>

// Each case returns at once, so no case falls through into another's text; stacked labels are the
// only sharing.
std::string ErrorReason(int error) {
  switch (error) {
    case ENOENT:
      return "ne postoji";
    case EACCES:
    case EPERM:
      return "pristup nije dopu\x9Aten";
    case EISDIR:
      return "to je mapa, a ne datoteka";
    case ENOTDIR:
      return "dio putanje nije mapa";
    // EDQUOT exists only on some systems, so the guard makes an exceeded quota read as a full disk
    // where it is defined and still compiles where it is not.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "na disku nema mjesta";
    case EFBIG:
      return "datoteka je ve\xE6" "a nego \x9Ato sustav dopu\x9Ata";
    case EROFS:
      return "datote\xE8ni sustav dopu\x9Auje samo \xE8itanje";
    case ENAMETOOLONG:
      return "ime je predugo";
    case ENOMEM:
      return "nema dovoljno memorije";
    case EIO:
      return "pogre\x9Aka ulaza ili izlaza";
    case EMFILE:
    case ENFILE:
      return "otvoreno je previ\x9A" "e datoteka";
    case EINVAL:
      return "neispravan argument";
    case EBADF:
      return "datoteka nije otvorena za to";
    case EPIPE:
      return "\xE8itatelj je zatvorio cijev";
    case EEXIST:
      return "ve\xE6 postoji";
    case ENOTEMPTY:
      return "mapa nije prazna";
    case EXDEV:
      return "putanje su na razli\xE8itim datote\xE8nim sustavima";
    case EBUSY:
    case ETXTBSY:
      return "datoteka je zauzeta";
    case ELOOP:
      return "previ\x9A" "e simboli\xE8kih veza";
    case EAGAIN:
      return "sredstvo trenutno nije dostupno";
    case EINTR:
      return "prekinuto signalom";
    case ENXIO:
    case ENODEV:
      return "ure\xF0" "aj ne postoji";
    case ESPIPE:
      return "nije obi\xE8na datoteka";
    case EOVERFLOW:
      return "vrijednost je prevelika";
    case ESTALE:
      return "datoteka na mre\x9Enom disku vi\x9A" "e ne vrijedi";
    case ETIMEDOUT:
      return "isteklo je vrijeme";
    // kNotRegularFile is negative, so it cannot equal any errno label above; a repeated case value
    // would not compile.
    case kNotRegularFile:
      return "nije obi\xE8na datoteka (nego ure\xF0" "aj, cijev ili priklju\xE8nica)";
    // An unlisted number such as 0 gets the generic text followed by "0".
    default:
      // "pogreška sustava broj %d"
      return "pogre\x9Aka sustava broj " + std::to_string(error);
  }
}
