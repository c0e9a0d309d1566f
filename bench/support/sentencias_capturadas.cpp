/*
 * Records the statements the database layer sends while a callback runs, then replays them through
 * Firebird's OO API to get a baseline time. Capturing installs two process-wide observers that
 * copy each statement, and count each blob read, into one TSentenciasCapturadas. Replaying walks
 * that list in order, opening an attachment per database, a transaction per attachment and a
 * prepared statement per distinct key, and keeps attachments and prepared statements for later
 * replays. The per-statement report replays each entry in a list of its own and sorts the medians.
 */
#include "bench/support/sentencias_capturadas.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "erp/erp_databases.h"
#include "platform/db/observador_sentencias.h"

using Firebird::ThrowStatusWrapper;

namespace {

// Guards gDestino and the lists of the capture it points to, since the observers can be called
// from whichever thread runs a statement.
std::mutex gBloqueo;
// Points to a local object of Capturar, so it must be emptied before that function returns or
// throws.
std::vector<TSentenciasCapturadas*> gDestino;  // the capture running (one at most)

}  // namespace

// Copies what a statement sends: the types of its message and its bytes, blob
// parameters turned NULL.
class TCaptura {
 public:
  static void Observar(const TSentenciaEnviada& s) {
    std::lock_guard bloqueo(gBloqueo);
    if (gDestino.empty()) return;
    TSentenciasCapturadas::TSentencia c{s.base, s.texto, {}, {}, {}};
    if (s.formato != nullptr) {
      Firebird::IMaster* master = Firebird::fb_get_master_interface();
      ThrowStatusWrapper st(master->getStatus());
      const unsigned n = s.formato->getCount(&st);
      // The message is kept as raw bytes, which mean something only with the layout that
      // Reproducir rebuilds from the parameter list filled below.
      c.mensaje.assign(reinterpret_cast<const char*>(s.mensaje), s.formato->getMessageLength(&st));
      for (unsigned i = 0; i < n; ++i) {
        const unsigned tipo = s.formato->getType(&st, i);
        c.parametros.push_back({tipo, static_cast<unsigned>(s.formato->getSubType(&st, i)), s.formato->getLength(&st, i),
                                s.formato->getCharSet(&st, i), s.formato->getScale(&st, i)});
        if (tipo == SQL_BLOB) {
          // A null indicator is a short in the message, and any value but zero marks the parameter
          // as NULL.
          const short nulo = -1;
          std::memcpy(c.mensaje.data() + s.formato->getNullOffset(&st, i), &nulo, sizeof nulo);
        }
      }
      st.dispose();
    }
    TSentenciasCapturadas& destino = *gDestino.back();
    // The size before the push is the index the new entry will get. A statement object run again
    // overwrites its index, so later blob reads count towards its latest run.
    destino.FUltima[s.sentencia] = destino.FSentencias.size();
    destino.FSentencias.push_back(std::move(c));
  }
  static void BlobLeido(const TBlobLeido& b) {
    std::lock_guard bloqueo(gBloqueo);
    if (gDestino.empty()) return;
    TSentenciasCapturadas& destino = *gDestino.back();
    const auto ultima = destino.FUltima.find(b.sentencia);
    // A blob of a statement that ran before the capture began has no entry to count in.
    if (ultima == destino.FUltima.end()) return;
    std::vector<unsigned>& blobs = destino.FSentencias[ultima->second].blobs;
    // Grows to reach the column: a first read from column 3 gives the counts 0, 0, 0, 1.
    if (blobs.size() <= b.columna) blobs.resize(b.columna + 1, 0);
    ++blobs[b.columna];
  }
  static void Empezar(TSentenciasCapturadas* destino) {
    std::lock_guard bloqueo(gBloqueo);
    gDestino.assign(1, destino);
    ObservarSentencias(&Observar);
    ObservarBlobs(&BlobLeido);
  }
  static void Terminar() {
    ObservarSentencias(nullptr);
    ObservarBlobs(nullptr);
    // A call already inside an observer either finishes before this lock is taken or finds
    // gDestino empty and returns.
    std::lock_guard bloqueo(gBloqueo);
    // The keys are addresses of statement objects, which mean nothing once those objects are gone.
    if (!gDestino.empty()) gDestino.back()->FUltima.clear();
    gDestino.clear();
  }
};

TSentenciasCapturadas TSentenciasCapturadas::Capturar(const std::function<void()>& llamada) {
  TSentenciasCapturadas capturadas;
  TCaptura::Empezar(&capturadas);
  try {
    llamada();
  } catch (...) {
    // The observers must go on this path too, as `capturadas` is destroyed when the exception
    // leaves.
    TCaptura::Terminar();
    throw;
  }
  TCaptura::Terminar();
  return capturadas;
}

std::size_t TSentenciasCapturadas::Blobs() const {
  std::size_t n = 0;
  for (const TSentencia& s : FSentencias)
    for (const unsigned b : s.blobs) n += b;
  return n;
}

std::string TSentenciasCapturadas::Textos() const {
  std::string textos;
  for (const TSentencia& s : FSentencias) {
    for (char c : s.texto) textos += c == '\n' || c == '\r' ? ' ' : c;
    textos += '\n';
  }
  return textos;
}

// A captured text prepared on its attachment, with the input format of its capture.
struct TReproduccion::TPreparada {
  Firebird::IStatement* sentencia = nullptr;
  Firebird::IMessageMetadata* entrada = nullptr;
  Firebird::IMessageMetadata* salida = nullptr;
  // True for a select, whose rows are fetched through a cursor; other statements go through
  // execute, with at most one output row.
  bool cursor = false;
  std::string fila;  // the output row of a statement without a cursor
  // The connection's status, needed to free the statement, so the connection must outlive this
  // object.
  ThrowStatusWrapper* st = nullptr;
  ~TPreparada() {
    if (entrada != nullptr) entrada->release();
    if (salida != nullptr) salida->release();
    if (sentencia != nullptr) sentencia->free(st);
  }
};

// Reads whole the blob of column `columna` of `fila`, as the service reads one
// (opened, its segments read, closed); false when the column is NULL.
bool TReproduccion::LeerBlob(TConexionCruda& conexion, Firebird::ITransaction* tra,
                             Firebird::IMessageMetadata* salida, unsigned columna, const unsigned char* fila) {
  ThrowStatusWrapper* st = conexion.Estado();
  short nulo;
  std::memcpy(&nulo, fila + salida->getNullOffset(st, columna), sizeof nulo);
  if (nulo != 0) return false;
  ISC_QUAD id;
  std::memcpy(&id, fila + salida->getOffset(st, columna), sizeof id);
  Firebird::IBlob* blob = conexion.FAdjunto->openBlob(st, tra, &id, 0, nullptr);
  std::string bytes;
  char segmento[65535];
  unsigned leidos = 0;
  // Stops only at the end of the blob: a segment longer than the buffer comes in several pieces,
  // each appended.
  while (blob->getSegment(st, sizeof segmento, segmento, &leidos) != Firebird::IStatus::RESULT_NO_DATA)
    bytes.append(segmento, leidos);
  blob->close(st);
  // Keeps the compiler from dropping a read whose bytes nobody uses.
  benchmark::DoNotOptimize(bytes);
  return true;
}

// Keeps a reference, so `servidor` must outlive this object.
TReproduccion::TReproduccion(const TErpServer& servidor) : FServidor(servidor) {}

TReproduccion::~TReproduccion() {
  // Prepared statements are freed through their connection's status, so they go before the
  // connections.
  FPreparadas.clear();
  FConexiones.clear();
}

TConexionCruda& TReproduccion::Conexion(const std::string& base) {
  std::unique_ptr<TConexionCruda>& conexion = FConexiones[base];
  // If the attachment fails, the entry stays null and the next call tries again.
  if (!conexion) conexion = std::make_unique<TConexionCruda>(FServidor, base);
  return *conexion;
}

int TReproduccion::Reproducir(const TSentenciasCapturadas& sentencias, bool lectura) {
  std::vector<std::pair<TConexionCruda*, Firebird::ITransaction*>> transacciones;
  // Starts a database's transaction at its first statement and returns the same one for the later
  // statements.
  const auto transaccion = [&](TConexionCruda& conexion) {
    for (const auto& [c, t] : transacciones)
      if (c == &conexion) return t;
    transacciones.emplace_back(&conexion, lectura ? conexion.IniciarLectura() : conexion.Iniciar());
    return transacciones.back().second;
  };
  const auto terminar = [&](bool confirmar) {
    for (const auto& [c, t] : transacciones) confirmar ? c->Confirmar(t) : c->Deshacer(t);
    transacciones.clear();
  };
  // The statement being replayed, for the error message.
  const TSentenciasCapturadas::TSentencia* actual = nullptr;
  FFilas = 0;
  try {
    for (const TSentenciasCapturadas::TSentencia& s : sentencias.FSentencias) {
      actual = &s;
      TConexionCruda& conexion = Conexion(s.base);
      ThrowStatusWrapper* st = conexion.Estado();
      Firebird::ITransaction* tra = transaccion(conexion);
      // The input format is built from the captured parameters, so one text sent with other types,
      // lengths or character sets needs its own entry. A parameter of type 448, length 5 and set
      // 53 adds "448,5,53;".
      std::string clave = s.base + '\n' + s.texto + '\n';
      for (const TSentenciasCapturadas::TParametro& p : s.parametros)
        clave += std::to_string(p.tipo) + ',' + std::to_string(p.largo) + ',' + std::to_string(p.juego) + ';';
      std::unique_ptr<TPreparada>& preparada = FPreparadas[clave];
      if (!preparada) {
        auto nueva = std::make_unique<TPreparada>();
        nueva->st = st;
        nueva->sentencia = conexion.FAdjunto->prepare(st, tra, 0, s.texto.c_str(), 3,
                                                       Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned tipo = nueva->sentencia->getType(st);
        nueva->cursor = tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd;
        nueva->salida = nueva->sentencia->getOutputMetadata(st);
        if (nueva->salida->getCount(st) == 0) {
          // With no output columns the metadata is dropped, and the null pointer tells the
          // execution below to pass no row buffer.
          nueva->salida->release();
          nueva->salida = nullptr;
        } else {
          nueva->fila.assign(nueva->salida->getMessageLength(st), '\0');
        }
        if (!s.parametros.empty()) {
          Firebird::IMetadataBuilder* formato =
              conexion.FMaster->getMetadataBuilder(st, static_cast<unsigned>(s.parametros.size()));
          for (unsigned i = 0; i < s.parametros.size(); ++i) {
            const TSentenciasCapturadas::TParametro& p = s.parametros[i];
            formato->setType(st, i, p.tipo);
            formato->setSubType(st, i, static_cast<int>(p.subtipo));
            formato->setLength(st, i, p.largo);
            formato->setCharSet(st, i, p.juego);
            formato->setScale(st, i, p.escala);
          }
          nueva->entrada = formato->getMetadata(st);
          formato->release();
        }
        // Stored only once complete, so a failure while preparing leaves the entry null and the
        // next replay prepares it afresh.
        preparada = std::move(nueva);
      }
      // A copy, because the API takes a writable buffer and the capture must serve further
      // replays.
      std::string mensaje = s.mensaje;
      auto* datos = s.parametros.empty() ? nullptr : reinterpret_cast<unsigned char*>(mensaje.data());
      // Counted down during this run, so each run starts from the captured counts.
      std::vector<unsigned> blobs = s.blobs;
      const auto leerBlobs = [&](const unsigned char* fila) {
        // A NULL column does not use up the count: with 2 to read and rows NULL, blob, blob, blob,
        // the second and third rows are read.
        for (unsigned i = 0; i < blobs.size(); ++i)
          if (blobs[i] > 0 && LeerBlob(conexion, tra, preparada->salida, i, fila)) --blobs[i];
      };
      if (preparada->cursor) {
        // Without blobs an empty function is passed, so that no row pays for a callback.
        FFilas += conexion.Recorrer(tra, preparada->sentencia, preparada->entrada, datos, preparada->salida, {}, nullptr,
                          blobs.empty() ? std::function<void(const unsigned char*)>() : leerBlobs);
      } else {
        auto* fila = preparada->salida == nullptr ? nullptr : reinterpret_cast<unsigned char*>(preparada->fila.data());
        // Such a row is not added to FFilas, which counts rows fetched through cursors.
        preparada->sentencia->execute(st, tra, preparada->entrada, datos, preparada->salida, fila);
        if (fila != nullptr) leerBlobs(fila);
      }
    }
  } catch (const Firebird::FbException& e) {
    char texto[1024];
    // Firebird's exception is turned into a std::runtime_error that carries its text and the
    // statement's.
    Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
    try {
      // A failure to roll back is swallowed so that the first error is the one that reaches the
      // caller.
      terminar(false);
    } catch (...) {
    }
    throw std::runtime_error("replaying \"" + (actual != nullptr ? actual->texto : std::string()) + "\": " + texto);
  } catch (...) {
    try {
      terminar(false);
    } catch (...) {
    }
    throw;
  }
  terminar(lectura);
  return static_cast<int>(sentencias.FSentencias.size());
}

std::vector<TReproduccion::TCosteSentencia> TReproduccion::PorSentencia(const TSentenciasCapturadas& sentencias,
                                                                        int veces) {
  std::vector<TCosteSentencia> costes;
  for (const TSentenciasCapturadas::TSentencia& s : sentencias.FSentencias) {
    TSentenciasCapturadas sola;
    sola.FSentencias.push_back(s);
    // Untimed: opens the attachment if needed and prepares the statement, so the timed runs find
    // both ready. Each timed run still includes starting and committing its transaction.
    Reproducir(sola);
    std::vector<double> ms;
    for (int i = 0; i < veces; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      Reproducir(sola);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::string texto;
    for (char c : s.texto) texto += c == '\n' || c == '\r' ? ' ' : c;
    // The middle of the sorted times: 2, 5 and 9 give index 1, so 5; an even count takes the upper
    // of the two middle ones. With no runs the time is 0 and the rows are those of the untimed
    // replay.
    costes.push_back({ms.empty() ? 0 : ms[ms.size() / 2], FFilas, std::move(texto)});
  }
  // Stable, so statements of equal time keep the order in which they were captured.
  std::stable_sort(costes.begin(), costes.end(), [](const auto& a, const auto& b) { return a.ms > b.ms; });
  return costes;
}

void TReproduccion::ImprimirPorSentencia(const TSentenciasCapturadas& sentencias, int veces, std::size_t ancho) {
  double total = 0;
  for (const TCosteSentencia& c : PorSentencia(sentencias, veces)) {
    // The total adds up medians of separate replays, each with its own transaction, so it is not
    // the time of one replay of the whole list.
    total += c.ms;
    std::printf("  %8.2f ms %7d rows  %s\n", c.ms, c.filas, c.texto.substr(0, ancho).c_str());
  }
  std::printf("  %8.2f ms in all, %zu statements (each the median of %d replays alone)\n", total,
              sentencias.Cantidad(), veces);
}
