// Watching the statements this process sends to the server, for a benchmark that
// replays a call's own statements alone (bench/support/sentencias_capturadas.h).
#pragma once

#include <string>

namespace Firebird {
class IMessageMetadata;
}  // namespace Firebird

// A statement as this process sends it to the server: the database it runs on,
// its text as prepared ("?" for its parameters, in the connection's character
// set) and its input message (format and bytes; both null without parameters).
// Blob parameters carry blob ids that belong to their transaction. `sentencia`
// names the statement object for the blobs of its rows read after.
struct TSentenciaEnviada {
  const std::string& base;
  std::string texto;
  Firebird::IMessageMetadata* formato;
  const unsigned char* mensaje;
  const void* sentencia;
};

// A blob of a row that `sentencia` fetched, read whole from the server: its
// output column (0-based).
struct TBlobLeido {
  const void* sentencia;
  unsigned columna;
};

// While set (null: none), `observador` sees every statement of this process, on
// the thread that runs it, just before it goes to the server. Costs one atomic
// read a statement while unset.
using TObservadorSentencias = void (*)(const TSentenciaEnviada&);
void ObservarSentencias(TObservadorSentencias observador);
// The same for the blobs read (null: none).
using TObservadorBlobs = void (*)(const TBlobLeido&);
void ObservarBlobs(TObservadorBlobs observador);
