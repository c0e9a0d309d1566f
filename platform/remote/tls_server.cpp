/*
 * Builds the OpenSSL server context and supplies the keys for its session tickets. The constructor
 * loads the certificate and private key, turns on the session cache and leaves a pointer to the
 * TicketKeys in the context. During a handshake OpenSSL calls TicketKeyCallback, which finds that
 * pointer and has TicketKeys::Use choose a key, replacing it first when it is due. Concurrent
 * handshakes share the keys under one mutex, and each then works on its own copy.
 */
#include "platform/remote/tls_server.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

namespace {

int PassphraseCallback(char* buffer, int size, int, void* user_data) {
  const auto* passphrase = static_cast<const std::string*>(user_data);
  if (!passphrase || size <= 0) return 0;
  const int length = std::min(size, static_cast<int>(passphrase->size()));
  // No terminator is written: OpenSSL goes by the returned length.
  std::memcpy(buffer, passphrase->data(), static_cast<std::size_t>(length));
  return length;
}

std::string OpenSslError() {
  // Takes the oldest error of this thread's queue and drops the rest, so that a later failure does
  // not report them.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

int ContextIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

constexpr unsigned char kSessionContext[] = "tavenor-remote";

}  // namespace

// The current key encrypts new tickets; the previous one only opens old ones. No timer replaces
// them: Use does it at the first ticket handled after the lifetime has passed, so an idle server
// keeps its key for longer.
struct TlsServerContext::TicketKeys {
  struct Key {
    unsigned char name[16];
    unsigned char aes[32];
    unsigned char hmac[32];
    TClock::SteadyPoint made;
  };

  TicketKeys(const TClock& clock, std::chrono::seconds lifetime)
      : clock(clock), lifetime(lifetime), aes(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)) {
    if (aes == nullptr) throw std::runtime_error("AES-256-CBC is not available");
    current = Make();
  }
  ~TicketKeys() { EVP_CIPHER_free(aes); }

  Key Make() {
    Key key{};
    if (RAND_bytes(key.name, sizeof key.name) != 1 || RAND_bytes(key.aes, sizeof key.aes) != 1 ||
        RAND_bytes(key.hmac, sizeof key.hmac) != 1)
      throw std::runtime_error("The secure random source failed");
    key.made = clock.Steady();
    ++made;
    return key;
  }

  // OpenSSL's ticket key callback: 1 with a key set up, 2 (decrypting) to ask for
  // a renewed ticket, 0 for an unknown key (a full handshake follows), -1 on error.
  // Every ticket opened is renewed: clients that use a ticket once (TLS 1.3 asks
  // them to) then always have a fresh one for their next connection.
  int Use(unsigned char name[16], unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac, int encrypt) {
    // The key is chosen under the lock and used outside it: every loop runs
    // handshakes at once.
    Key key{};
    {
      std::lock_guard lock(mutex);
      const TClock::SteadyPoint now = clock.Steady();
      // Ages count from when a key was made. With a lifetime of 3600 s, a key made at 0 and
      // replaced at 3600 opens tickets until 7200; if the first ticket comes only at 9000, the key
      // is replaced and already too old to serve as the previous one.
      if (now - current.made >= lifetime) {
        previous = current;
        current = Make();
      }
      // The key before stays good for one lifetime after it was replaced.
      has_previous = previous.made != TClock::SteadyPoint{} && now - previous.made < 2 * lifetime;
      key = current;
      if (!encrypt && std::memcmp(name, current.name, sizeof current.name) != 0) {
        if (!has_previous || std::memcmp(name, previous.name, sizeof previous.name) != 0) return 0;
        key = previous;
      }
    }
    // When encrypting, the name and IV are outputs that go into the ticket, and CBC needs a new
    // random IV each time; when decrypting, both come from the ticket.
    if (encrypt) {
      std::memcpy(name, key.name, sizeof key.name);
      if (RAND_bytes(iv, EVP_CIPHER_get_iv_length(aes)) != 1) return -1;
    }
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key.hmac, sizeof key.hmac),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_end()};
    const bool ready = EVP_MAC_CTX_set_params(mac, params) == 1 &&
                       (encrypt ? EVP_EncryptInit_ex(cipher, aes, nullptr, key.aes, iv)
                                : EVP_DecryptInit_ex(cipher, aes, nullptr, key.aes, iv)) == 1;
    // Must follow the calls above: params points into this copy of the key until both contexts
    // have taken what they need.
    OPENSSL_cleanse(&key, sizeof key);
    if (!ready) return -1;
    return encrypt ? 1 : 2;
  }

  const TClock& clock;
  const std::chrono::seconds lifetime;
  EVP_CIPHER* const aes;  // fetched once, not at every ticket
  std::mutex mutex;
  Key current{};
  Key previous{};  // made == {}: none yet
  bool has_previous = false;
  std::size_t made = 0;
};

namespace {

int TicketKeyCallback(SSL* ssl, unsigned char name[16], unsigned char iv[EVP_MAX_IV_LENGTH], EVP_CIPHER_CTX* cipher,
                      EVP_MAC_CTX* mac, int encrypt) {
  // The callback gets only the connection, so the keys are reached through the ex data slot the
  // constructor filled.
  auto* keys = static_cast<TlsServerContext::TicketKeys*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
  return keys ? keys->Use(name, iv, cipher, mac, encrypt) : -1;
}

}  // namespace

TlsServerContext::TlsServerContext(const TlsServerSettings& settings, const TClock& clock)
    : keys_(std::make_unique<TicketKeys>(clock, settings.ticket_key_lifetime)) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) throw std::runtime_error("Cannot create the TLS context: " + OpenSslError());
  try {
    SSL_CTX_set_min_proto_version(ctx_, settings.minimum == TlsVersion::Tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
    // A write may finish in part, and its retry may pass the same data from another address; idle
    // connections give their buffers back.
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    ERR_clear_error();
    if (SSL_CTX_use_certificate_chain_file(ctx_, settings.certificate_file.c_str()) != 1)
      throw std::runtime_error("Cannot load the certificate file " + settings.certificate_file + ": " + OpenSslError());
    SSL_CTX_set_default_passwd_cb(ctx_, PassphraseCallback);
    SSL_CTX_set_default_passwd_cb_userdata(ctx_, const_cast<std::string*>(&settings.private_key_passphrase));
    const int key_loaded = SSL_CTX_use_PrivateKey_file(ctx_, settings.private_key_file.c_str(), SSL_FILETYPE_PEM);
    // The user data points at the caller's settings, which need not outlive the constructor, so
    // the context must not keep it.
    SSL_CTX_set_default_passwd_cb_userdata(ctx_, nullptr);
    SSL_CTX_set_default_passwd_cb(ctx_, nullptr);
    if (key_loaded != 1)
      throw std::runtime_error("Cannot load the private key file " + settings.private_key_file + ": " + OpenSslError());
    if (SSL_CTX_check_private_key(ctx_) != 1)
      throw std::runtime_error("The private key " + settings.private_key_file + " does not match the certificate " +
                               settings.certificate_file);

    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_SERVER);
    // The size leaves out the terminating zero. OpenSSL resumes a session only under the id
    // context it was made with.
    SSL_CTX_set_session_id_context(ctx_, kSessionContext, sizeof kSessionContext - 1);
    SSL_CTX_sess_set_cache_size(ctx_, 20480);
    // A ticket lives as long as its key can still open it.
    SSL_CTX_set_timeout(ctx_, static_cast<long>(2 * settings.ticket_key_lifetime.count()));
    // Applies to TLS 1.3, where OpenSSL would send two tickets after a full handshake; one is
    // enough, since each use of a ticket brings a new one.
    SSL_CTX_set_num_tickets(ctx_, 1);
    SSL_CTX_set_ex_data(ctx_, ContextIndex(), keys_.get());
    SSL_CTX_set_tlsext_ticket_key_evp_cb(ctx_, TicketKeyCallback);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the context is freed here; keys_
    // frees itself.
    SSL_CTX_free(ctx_);
    throw;
  }
}

// The body runs before the members are destroyed, so this reference to the context goes before the
// keys it points to.
TlsServerContext::~TlsServerContext() { SSL_CTX_free(ctx_); }

std::size_t TlsServerContext::TicketKeysMade() const {
  std::lock_guard lock(keys_->mutex);
  return keys_->made;
}
