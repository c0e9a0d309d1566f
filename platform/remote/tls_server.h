// The TLS side of the HTTPS server (internal): the certificate and key, TLS 1.2
// and 1.3 only, and session resumption on the server, so that the clients, which
// open a connection per call, resume instead of paying a full handshake:
//  - a session cache (TLS 1.2 session ids);
//  - session tickets, encrypted with keys made in memory at start and replaced
//    every `ticket_key_lifetime` (the one before stays valid for decryption),
//    never written anywhere; every resumed handshake hands out a fresh ticket.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/rtl/clock.h"

typedef struct ssl_ctx_st SSL_CTX;

enum class TlsVersion { Tls12, Tls13 };

struct TlsServerSettings {
  std::string certificate_file;  // PEM, may hold the chain
  std::string private_key_file;  // PEM
  std::string private_key_passphrase;  // never logged; empty for a plain key
  TlsVersion minimum = TlsVersion::Tls12;
  std::chrono::seconds ticket_key_lifetime{3600};
};

class TlsServerContext {
 public:
  // Raises std::runtime_error naming the file that cannot be loaded (never the
  // pass phrase) or a key that does not match the certificate.
  TlsServerContext(const TlsServerSettings& settings, const TClock& clock);
  ~TlsServerContext();
  TlsServerContext(const TlsServerContext&) = delete;
  TlsServerContext& operator=(const TlsServerContext&) = delete;

  SSL_CTX* Native() const { return ctx_; }
  // Ticket keys made so far (one at start, one more per rotation).
  std::size_t TicketKeysMade() const;

  struct TicketKeys;

 private:
  SSL_CTX* ctx_ = nullptr;
  std::unique_ptr<TicketKeys> keys_;
};
