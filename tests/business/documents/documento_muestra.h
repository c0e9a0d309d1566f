// A document kind of the tests and benchmarks alone, declared as a real kind is:
// a base of its own (TMuestraBase: its record, its fragment and its lines), the
// kind (TDocumentoMuestra: two header columns beyond the base, numbering as a
// repair order), lines on two table variants (TLineaMuestra) with one child table
// (TValorMuestra) and a linking table that names lines by their key in two roles.
// Its tables are made by TablasMuestra() in a throw-away database; they are not
// ERP tables. IMPORTETOTAL and the sales lines' CANTIDAD are texts, so that a
// test can store a value that does not convert.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/documents/documento_declarado.h"

enum class TLadoMuestra : std::uint8_t { Venta, Compra };

struct TDatosValorMuestra {
  std::int32_t NumVal = 0;
  std::string Valor;
};

class TValorMuestra : public TPortadorDatos {
 public:
  static const TRegistro<TValorMuestra>& Declaracion();
  TDatosValorMuestra& Datos() { return FDatos; }
  const TDatosValorMuestra& Datos() const { return FDatos; }

 private:
  TDatosValorMuestra FDatos;
};

struct TDatosLineaMuestra {
  std::int32_t NumLin = 0;
  std::string Articulo;
  double Cantidad = 0;
  double Factor = 1;
  std::string Nota;  // sales lines only
};

class TLineaMuestra : public TPortadorDatos {
 public:
  static const TRegistro<TLineaMuestra>& Declaracion();
  TDatosLineaMuestra& Datos() { return FDatos; }
  const TDatosLineaMuestra& Datos() const { return FDatos; }
  TConjuntoDetalle<TValorMuestra>& Valores() { return FValores; }
  const TConjuntoDetalle<TValorMuestra>& Valores() const { return FValores; }

  // Hooks: each writes a row of PRUEBA_TRAZA (what, article, quantity).
  void MoverStock(TIBSQL& sql, int signo);
  void AntesDeEliminar(TIBSQL& sql);

 private:
  TDatosLineaMuestra FDatos;
  TConjuntoDetalle<TValorMuestra> FValores;
};

struct TDatosMuestraBase : TDatosDocumento {
  std::array<double, 3> Bases{};
};

class TMuestraBase : public TDocumento {
 public:
  using TDatos = TDatosMuestraBase;
  TDatosMuestraBase& Datos() override = 0;
  const TDatosMuestraBase& Datos() const override = 0;
  TConjuntoDetalle<TLineaMuestra>& Lineas() { return FLineas; }
  const TConjuntoDetalle<TLineaMuestra>& Lineas() const { return FLineas; }
  static const TRegistro<TMuestraBase>& Columnas();

 private:
  TConjuntoDetalle<TLineaMuestra> FLineas;
};

struct TDatosMuestra : TDatosMuestraBase {
  std::string Nombre;
  TDateTime Entrega = 0;
};

class TDocumentoMuestra : public TDocumentoDeclarado<TDocumentoMuestra, TDatosMuestra, TMuestraBase> {
 public:
  static constexpr std::int32_t kTipo = 24;

  explicit TDocumentoMuestra(TLadoMuestra lado = TLadoMuestra::Venta);
  static const TRegistroDocumento<TDocumentoMuestra>& Declaracion();

  int Variante() const override { return static_cast<int>(FLado); }
  std::string GetDescripcion() const override;
  // Comprobar refuses while set.
  bool rechazar = false;

 protected:
  void Comprobar(TIBQuery& query, TModoGuardado modo) override;

 private:
  TLadoMuestra FLado;
};

// The tables of the kind, its attachments and the hooks' trace.
const std::vector<std::string>& TablasMuestra();
