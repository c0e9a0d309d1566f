// The Firebird singletons, status handling and text conversion of the layer.
#include <cstring>

#include "platform/db/ib_internal.h"
#include "platform/rtl/win1252.h"

namespace ibx_detail {

Firebird::IMaster* Master() {
  // A function-local static is initialised once even when several threads arrive first, so the
  // calls need no lock; Util() and Provider() rely on the same rule and build on this pointer.
  static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* const util = Master()->getUtilInterface();
  return util;
}

Firebird::IProvider* Provider() {
  // Kept for the life of the process: attachments may outlive any one caller.
  static Firebird::IProvider* const provider = Master()->getDispatcher();
  return provider;
}

namespace {

// The thread's two status objects, disposed when the thread ends.
struct ThreadStatuses {
  ThreadStatuses()
      : throwingStatus(Master()->getStatus()), quietStatus(Master()->getStatus()) {}
  ~ThreadStatuses() {
    throwingStatus.dispose();
    quietStatus.dispose();
  }
  // Two objects, so that a call made with the quiet status leaves the errors held by the throwing
  // one alone.
  ThrowingStatus throwingStatus;
  Firebird::CheckStatusWrapper quietStatus;
};

ThreadStatuses& Statuses() {
  thread_local ThreadStatuses statuses;
  return statuses;
}

}  // namespace

// Runs after a Firebird call made with this status. Warnings alone don't raise, since only
// STATE_ERRORS counts.
void ThrowingStatus::checkException(ThrowingStatus* status) {
  if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS))
    throw MakeError(status, status->win1252);
}

// Every caller on a thread gets the same object, and each call overwrites its character set flag,
// so ask for it right before use.
ThrowingStatus* Throwing(bool win1252) {
  ThrowingStatus* status = &Statuses().throwingStatus;
  status->win1252 = win1252;
  return status;
}

Firebird::CheckStatusWrapper* Quiet() { return &Statuses().quietStatus; }

EIBError MakeError(const Firebird::IStatus* status, bool win1252) {
  const ISC_STATUS* vector = status->getErrors();
  std::vector<std::int64_t> codes;
  std::string constraint;
  // The first text argument of a code that names a constraint is its name.
  bool namesConstraint = false;
  // Clears the flag after one text, so of the arguments that follow a constraint code only the
  // first is kept. A vector of gds, unique key code, string "PK_A", string "T" gives constraint
  // "PK_A".
  const auto text = [&](std::string_view s) {
    if (namesConstraint && constraint.empty()) constraint = FromServer(s, win1252);
    namesConstraint = false;
  };
  for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p++;
    if (kind == isc_arg_gds) {
      codes.push_back(static_cast<std::int64_t>(*p++));
      const std::int64_t code = codes.back();
      namesConstraint = code == kGdsClaveUnicaViolada || code == kGdsIndiceUnicoDuplicado ||
                        code == kGdsClaveAjenaViolada || code == kGdsCheckViolado;
    } else if (kind == isc_arg_cstring) {
      // This kind carries two values, length then pointer, while the others carry one; a wrong
      // step here would make the loop read a value as a kind.
      const auto length = static_cast<std::size_t>(p[0]);
      text(std::string_view(reinterpret_cast<const char*>(p[1]), length));
      p += 2;
    } else if (kind == isc_arg_string) {
      text(reinterpret_cast<const char*>(*p++));
    } else {
      ++p;
    }
  }
  char buffer[4096];
  // formatStatus takes a non-const status; it only reads it.
  Util()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus*>(status));
  // Five characters of SQLSTATE and the terminator.
  char sqlState[6] = {};
  fb_sqlstate(sqlState, vector);
  const int sqlCode = static_cast<int>(isc_sqlcode(vector));
  return EIBError(FromServer(std::string_view(buffer, std::strlen(buffer)), win1252),
                  std::move(codes), sqlCode, std::string(sqlState), std::move(constraint));
}

std::string ToServer(std::string_view utf8, bool win1252) {
  return win1252 ? Utf8ToWin1252(utf8) : std::string(utf8);
}

std::string FromServer(std::string_view bytes, bool win1252) {
  return win1252 ? Win1252ToUtf8(bytes) : std::string(bytes);
}

// Folds only a-z, so "Id" and "ID" hash alike while bytes above ASCII count as they are. An
// equality paired with this hash must not fold more than that.
std::size_t NoCaseHash::operator()(std::string_view s) const {
  std::size_t h = 1469598103934665603ull;
  for (char c : s) {
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    h = (h ^ static_cast<unsigned char>(u)) * 1099511628211ull;
  }
  return h;
}

}  // namespace ibx_detail
