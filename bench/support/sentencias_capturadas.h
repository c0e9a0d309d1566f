// The baseline "the service's own statements replayed alone": the statements one
// call of the service runs, captured as the database layer sends them (text,
// parameter types and values), then replayed alone, each on one attachment per
// database opened once, through Firebird's OO API: no business object, no JSON,
// no HTTP. A benchmark of a call then divides the call's time by its replay's,
// measured in the same run.
//
//   TSentenciasCapturadas sentencias = TSentenciasCapturadas::Capturar([&] { banco.Llamar("GetAccionesJSON", e); });
//   TReproduccion reproduccion(banco.Entorno().Servidor());
//   for (auto _ : state) reproduccion.Reproducir(sentencias);  // the statements run
//
// What a replay does with each statement: prepared on its attachment the first
// time its text is met (kept, as the service keeps its prepared statements), run
// with the captured message; a select's rows are all fetched and their texts
// decoded, as any reader of the rows would. Each database's statements of the
// call run in one transaction of their own: read-only and committed for a read,
// read-write and rolled back for a call that writes (Reproducir(…, false)), so
// that the replay can run again. Blob parameters replay as NULL (their ids belonged
// to the captured call's transaction). The blobs the call read from a statement's
// rows are read in the replay too: per output column, as many as the call read,
// from the first rows that hold one (opened, read whole, closed).
//
// Capture one call at a time: every statement of the process is taken while
// Capturar runs (a benchmark captures before it starts its clients), and capture
// a call after a first one, so that what only a first call does (creating a
// database, reading what is kept after) is not taken for the call's work.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"

struct TErpServer;

class TSentenciasCapturadas {
 public:
  static TSentenciasCapturadas Capturar(const std::function<void()>& llamada);

  std::size_t Cantidad() const { return FSentencias.size(); }
  // The blobs the call read (its replay reads as many).
  std::size_t Blobs() const;
  // The texts run, one a line, in order (for a report or a failure).
  std::string Textos() const;

 private:
  friend class TReproduccion;
  friend class TCaptura;
  struct TParametro {
    unsigned tipo, subtipo, largo, juego;
    int escala;
  };
  struct TSentencia {
    std::string base, texto;
    std::vector<TParametro> parametros;
    std::string mensaje;
    std::vector<unsigned> blobs;  // by output column, the blobs the call read
  };
  std::vector<TSentencia> FSentencias;
  std::map<const void*, std::size_t> FUltima;  // each statement object's last capture (while capturing)
};

class TReproduccion {
 public:
  explicit TReproduccion(const TErpServer& servidor);
  ~TReproduccion();
  TReproduccion(const TReproduccion&) = delete;
  TReproduccion& operator=(const TReproduccion&) = delete;

  // Replays `sentencias` (see the head of this file); the statements run.
  int Reproducir(const TSentenciasCapturadas& sentencias, bool lectura = true);

  // Each statement of `sentencias` replayed alone `veces` times (each time in a
  // read transaction of its own, after one replay that prepares it): its median
  // time in ms, the rows it fetched and its text, costliest first.
  struct TCosteSentencia {
    double ms;
    int filas;
    std::string texto;
  };
  std::vector<TCosteSentencia> PorSentencia(const TSentenciasCapturadas& sentencias, int veces);
  // The same printed one a line ("<ms> ms <rows> rows <text, cut at `ancho`>"),
  // then their sum.
  void ImprimirPorSentencia(const TSentenciasCapturadas& sentencias, int veces, std::size_t ancho = 160);

 private:
  struct TPreparada;
  TConexionCruda& Conexion(const std::string& base);
  static bool LeerBlob(TConexionCruda& conexion, Firebird::ITransaction* tra, Firebird::IMessageMetadata* salida,
                       unsigned columna, const unsigned char* fila);
  const TErpServer& FServidor;
  int FFilas = 0;  // the rows the last replay fetched
  std::map<std::string, std::unique_ptr<TConexionCruda>> FConexiones;
  std::map<std::string, std::unique_ptr<TPreparada>> FPreparadas;  // by base and text
};
