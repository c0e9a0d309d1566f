// How the remote-method server reports what the service should log.
#pragma once

#include <functional>
#include <string>

enum class RemoteLogKind {
  // An exception escaped a remote method; the text is its message. The client got a
  // 500 answer with that message.
  MethodError,
  // Something the clients are not expected to do (an unknown path or method, a
  // dropped boolean input, a malformed request). For the service's debug log.
  Notice,
};

// Called from the server's worker threads, possibly several at once. Never carries
// a secret (pass phrases are not logged).
using RemoteLog = std::function<void(RemoteLogKind kind, const std::string& text)>;
