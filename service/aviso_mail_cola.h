// TColaAvisos: the pending-mail file (temp_mail_tavenor.eml in the Temp folder)
// where saved data queue their one-line notices until the notice mail takes them.
//
// On disk the queue is Windows-1252 text, each notice followed by CRLF, nothing
// else. A send takes the queue by renaming it to "<file>.enviando" (or, when an
// earlier take was never confirmed, by moving its lines behind those), mails that
// file and deletes it only after the mail went out; so a failed send, or a
// service that stopped half-way, leaves the lines for the next send, in order
// and before anything queued later.
//
// One lock serialises every append (open, write, close) with the take, so a
// notice written while a send runs lands in the new queue and is never lost.
// Thread-safe; one object per file in the process.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class TColaAvisos {
 public:
  // `fichero` empty (no Temp folder): appends are dropped and there is never
  // anything to send.
  explicit TColaAvisos(std::string fichero);

  const std::string& Fichero() const { return fichero_; }
  const std::string& FicheroEnvio() const { return ficheroEnvio_; }

  // Appends `texto` (UTF-8; characters Windows-1252 lacks become "?") and CRLF
  // with one write, flushed to disk. Never raises: false when the line was lost.
  bool Anadir(std::string_view texto) noexcept;

  // Whether any file of the queue exists, and the bytes waiting in both.
  bool Existe() const;
  std::uintmax_t Tamano() const;

  // Takes everything waiting (an unconfirmed earlier take first, then the queue)
  // into the sending file and returns its text as UTF-8; "" when nothing waits.
  // Raises std::runtime_error when the files cannot be moved or read.
  std::string Tomar();

  // Deletes the sending file after its mail went out. False when it could not be
  // deleted (it is then mailed again by the next take).
  bool Confirmar() noexcept;

 private:
  std::string fichero_;
  std::string ficheroEnvio_;
  mutable std::mutex bloqueo_;
};
