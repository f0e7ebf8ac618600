#include "fileio/file_errors.h"

#include <cerrno>
#include <cstring>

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
    default: {
      // Anything rarer keeps the system's own (English, ASCII) wording.
      const char* text = std::strerror(error);
      return text != nullptr ? std::string(text) : "nepoznata pogre\x9Aka";
    }
  }
}
