#include "platform/remote/remote_server.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerParams.h>
#include <Poco/ThreadPool.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/remote/http_connection.h"
#include "platform/remote/rest_dispatcher.h"

namespace {

using Poco::Net::Context;

int PassphraseCallback(char* buffer, int size, int, void* user_data) {
  const auto* passphrase = static_cast<const std::string*>(user_data);
  if (!passphrase || size <= 0) return 0;
  const int length = std::min(size, static_cast<int>(passphrase->size()));
  std::memcpy(buffer, passphrase->data(), static_cast<std::size_t>(length));
  return length;
}

std::string OpenSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

Context::Protocols ToProtocol(TlsVersion version) {
  switch (version) {
    case TlsVersion::Tls10: return Context::PROTO_TLSV1;
    case TlsVersion::Tls11: return Context::PROTO_TLSV1_1;
    case TlsVersion::Tls12: return Context::PROTO_TLSV1_2;
    case TlsVersion::Tls13: return Context::PROTO_TLSV1_3;
  }
  return Context::PROTO_TLSV1_2;
}

// The server's TLS context: certificate and key loaded with the pass phrase given
// here (not through Poco's process-wide pass-phrase event), session cache on.
Context::Ptr MakeTlsContext(const RemoteServerSettings& settings) {
  static std::once_flag ssl_initialised;
  std::call_once(ssl_initialised, [] { Poco::Net::initializeSSL(); });

  Context::Params params;
  params.verificationMode = Context::VERIFY_NONE;
  params.loadDefaultCAs = false;
  const bool legacy = settings.minimum_tls == TlsVersion::Tls10 || settings.minimum_tls == TlsVersion::Tls11;
  params.cipherList = legacy ? "DEFAULT:@SECLEVEL=0" : "DEFAULT";
  Context::Ptr context = new Context(Context::TLS_SERVER_USE, params);
  context->requireMinimumProtocol(ToProtocol(settings.minimum_tls));

  SSL_CTX* ssl = context->sslContext();
  ERR_clear_error();
  if (SSL_CTX_use_certificate_chain_file(ssl, settings.certificate_file.c_str()) != 1)
    throw std::runtime_error("Cannot load the certificate file " + settings.certificate_file + ": " + OpenSslError());
  SSL_CTX_set_default_passwd_cb(ssl, PassphraseCallback);
  SSL_CTX_set_default_passwd_cb_userdata(ssl, const_cast<std::string*>(&settings.private_key_passphrase));
  const int key_loaded = SSL_CTX_use_PrivateKey_file(ssl, settings.private_key_file.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_set_default_passwd_cb_userdata(ssl, nullptr);
  SSL_CTX_set_default_passwd_cb(ssl, nullptr);
  if (key_loaded != 1)
    throw std::runtime_error("Cannot load the private key file " + settings.private_key_file + ": " + OpenSslError());
  if (SSL_CTX_check_private_key(ssl) != 1)
    throw std::runtime_error("The private key " + settings.private_key_file + " does not match the certificate " +
                             settings.certificate_file);
  context->enableSessionCache(true, "tavenor-remote");
  return context;
}

}  // namespace

struct RemoteServer::Impl {
  std::shared_ptr<const RemoteServerSettings> settings;
  std::shared_ptr<SessionStore> sessions;
  std::shared_ptr<const RestDispatcher> dispatcher;
  Poco::ThreadPool pool;

  mutable std::mutex mutex;  // guards the members below; held by Start and Stop
  std::unique_ptr<Poco::Net::TCPServer> server;
  Poco::Net::ServerSocket listener;
  std::shared_ptr<remote_detail::HttpServing> serving;
  std::uint16_t port = 0;

  std::thread sweeper;
  std::mutex sweep_mutex;
  std::condition_variable sweep_wake;
  bool sweep_stop = false;

  Impl(std::shared_ptr<const MethodTable> methods, RemoteServerSettings values)
      : settings(std::make_shared<const RemoteServerSettings>(std::move(values))),
        sessions(std::make_shared<SessionStore>(settings->session_idle_ms.value_or(settings->https ? 1'200'000 : 3'600'000),
                                                SessionStore::Clock(),
                                                settings->on_session_end)),
        dispatcher(std::make_shared<RestDispatcher>(std::move(methods), sessions, settings->context, settings->log)),
        pool(1, std::max(1, settings->max_threads) + 1, 60) {}

  void Sweep() {
    std::unique_lock lock(sweep_mutex);
    while (!sweep_wake.wait_for(lock, settings->session_sweep, [&] { return sweep_stop; })) {
      lock.unlock();
      sessions->Sweep();
      lock.lock();
    }
  }
};

RemoteServer::RemoteServer(std::shared_ptr<const MethodTable> methods, RemoteServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(methods), std::move(settings))) {}

RemoteServer::~RemoteServer() { Stop(); }

void RemoteServer::Start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->server) return;
  const RemoteServerSettings& settings = *impl_->settings;
  try {
    const Poco::Net::SocketAddress address(settings.bind_address, settings.port);
    Poco::Net::ServerSocket listener = settings.https
                                           ? Poco::Net::ServerSocket(Poco::Net::SecureServerSocket(MakeTlsContext(settings)))
                                           : Poco::Net::ServerSocket();
    // No SO_REUSEPORT: a second server on a port in use must fail, not share it.
    listener.bind(address, true, false);
    listener.listen(64);

    auto params = new Poco::Net::TCPServerParams;
    params->setMaxThreads(std::max(1, settings.max_threads));
    params->setMaxQueued(std::max(1, settings.max_queued));
    auto serving = std::make_shared<remote_detail::HttpServing>(impl_->dispatcher, impl_->settings);
    auto server = std::make_unique<Poco::Net::TCPServer>(new remote_detail::HttpConnectionFactory(serving),
                                                         impl_->pool, listener, params);
    serving->SetServer(server.get());
    server->start();
    impl_->port = listener.address().port();
    impl_->serving = std::move(serving);
    impl_->server = std::move(server);
    impl_->listener = listener;
  } catch (const Poco::Exception& error) {
    throw std::runtime_error("Cannot start the remote-method server on port " + std::to_string(settings.port) + ": " +
                             error.displayText());
  }
  impl_->sweep_stop = false;
  impl_->sweeper = std::thread([impl = impl_.get()] { impl->Sweep(); });
}

void RemoteServer::Stop() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->server) return;
  {
    std::lock_guard sweep_lock(impl_->sweep_mutex);
    impl_->sweep_stop = true;
  }
  impl_->sweep_wake.notify_all();
  impl_->sweeper.join();

  impl_->server->stop();
  // Poco's TCPServer keeps the listening socket open until it is destroyed; close
  // it now so that new clients are refused instead of waiting in the backlog.
  impl_->listener.close();
  const int still_open = impl_->serving->StopAndWait(impl_->settings->stop_timeout);
  if (still_open > 0 && impl_->settings->log)
    impl_->settings->log(RemoteLogKind::Notice,
                         std::to_string(still_open) + " connections still open after stopping the server");
  impl_->serving->SetServer(nullptr);
  impl_->server.reset();
  impl_->serving.reset();
  impl_->port = 0;
}

bool RemoteServer::Running() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->server != nullptr;
}

std::uint16_t RemoteServer::Port() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->port;
}

SessionStore& RemoteServer::Sessions() { return *impl_->sessions; }
