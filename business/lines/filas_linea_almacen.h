// The rows a warehouse line (linea_almacen.h) holds besides its own, declared once
// as the line's child rows and keyed by the line's key (its document's TIPO_,
// SERIE_ and NUMERO_ and its NUM_LIN), which the line's detail binds:
//   - TValorLinea: one property value of the line's breakdown, in
//     VAL_PROP_LIN_SAL or VAL_PROP_LIN_ENT by the line's side;
//   - TIntrastatLinea: the line's intrastat row in INTST_DECLARACION, whose ES
//     letter tells the two sides apart in the one table;
//   - TFACeLinea: a sales line's public-administration e-invoice data in
//     FACE_AMP_LIN_FAC.
// The line fills them from what it holds just before they are written; the
// intrastat row of a stored line is the one it was read with (none included),
// and only a new line takes its party's terms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/aparte.h"
#include "business/core/declaracion.h"
#include "business/core/portador_datos.h"
#include "business/lines/documento_almacen_linea.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TIBSQL;
template <class T>
class TConjuntoDetalle;

// The tables of the value rows: a stock line's by its side (TLado: Venta
// VAL_PROP_LIN_SAL, Compra VAL_PROP_LIN_ENT) and a production formula line's.
enum class TTablaValoresLinea : std::uint8_t { Salida = 0, Entrada = 1, Formula = 2 };

struct TDatosValorLinea {
  std::string Propiedad;
  std::int32_t Desglose = 0;  // the breakdown's number, 0 when a value was typed freely
  std::string Articulo;
  std::string Valor;     // the value's code
  std::string ValorLin;  // the value's description
};

class TValorLinea : public TPortadorDatos {
 public:
  // Variants TTablaValoresLinea (TLado for the stock lines' two tables).
  static const TRegistro<TValorLinea>& Declaracion();
  TDatosValorLinea& Datos() { return FDatos; }
  const TDatosValorLinea& Datos() const { return FDatos; }

 private:
  TDatosValorLinea FDatos;
};

struct TDatosIntrastatLinea {
  char Es = 'S';
  std::string Condiciones;  // the party's delivery conditions
  std::int32_t Naturaleza = 0, Transporte = 0, Puerto = 0, Reg = 0;
  std::int32_t Cn8 = 0;  // the article's combined-nomenclature code
};

class TIntrastatLinea : public TPortadorDatos {
 public:
  static const TRegistro<TIntrastatLinea>& Declaracion();
  TDatosIntrastatLinea& Datos() { return FDatos; }
  const TDatosIntrastatLinea& Datos() const { return FDatos; }

 private:
  TDatosIntrastatLinea FDatos;
};

// A sales line's e-invoice data: five references with their dates (the issuer's
// contract and operation, the receiver's contract and operation, the file), an
// additional text, the order line quoted, three flags and the billed period.
// Dates are 0 for none.
struct TDatosFACeLinea {
  std::string RefContratoEmi;
  TDateTime FechaContratoEmi = 0;
  std::string RefOpeEmi;
  TDateTime FechaOpeEmi = 0;
  std::string RefContratoRec;
  TDateTime FechaContratoRec = 0;
  std::string RefOpeRec;
  TDateTime FechaOpeRec = 0;
  std::string RefExpediente;
  TDateTime FechaExpediente = 0;
  std::string InfoAdicional;
  double NumLinPedido = 0;
  bool IndicarSernumAlb = false;
  bool IndicarNumAlb = false;
  bool IndicarRefAlb = false;
  TDateTime PeriodIni = 0;
  TDateTime PeriodFin = 0;

  // Some text, a date with a day, the order line, a flag, or a period day of 1
  // or later: the line has a row to store.
  bool TieneDatos() const;
  bool operator==(const TDatosFACeLinea&) const = default;
};

// A line's e-invoice data, held apart and made on its first write: few lines
// have any, and a line without it holds one pointer. Read, a holder never
// written holds the empty data; data equal to the empty is not held.
class TFACeDeLinea {
 public:
  TFACeDeLinea& operator=(const TDatosFACeLinea& datos);

  const TDatosFACeLinea& operator*() const { return *FDatos; }
  operator const TDatosFACeLinea&() const { return *FDatos; }
  const TDatosFACeLinea* operator->() const { return &*FDatos; }
  // To write: made when not yet.
  TDatosFACeLinea* operator->() { return &FDatos.Cambiar(); }
  bool TieneDatos() const { return FDatos.Hecho() && FDatos->TieneDatos(); }

 private:
  TAparte<TDatosFACeLinea> FDatos;
};

// Stored: texts NULL when empty, dates without their time and NULL without a day
// (the period's NULL before its first day), the order line NULL at 0, the flags
// 'S' or NULL. Read: NULL as empty or 0, a flag set whatever its column holds but
// NULL.
class TFACeLinea : public TPortadorDatos {
 public:
  static const TRegistro<TFACeLinea>& Declaracion();
  TDatosFACeLinea& Datos() { return FDatos; }
  const TDatosFACeLinea& Datos() const { return FDatos; }

 private:
  TDatosFACeLinea FDatos;
};

// The value rows of `articulo`'s selected breakdown, in its order: DESGLOSE_ its
// number, 0 when a value of it is typed freely. None without a selected breakdown.
void ValoresDesgloseSeleccionado(const TArticulo& articulo, TConjuntoDetalle<TValorLinea>& valores);

// Inserts `articulo`'s selected breakdown when it is new and not stored yet
// (looked up first), which clears its new flag; nothing without one. A concurrent
// insert of the same breakdown is used as stored once committed; while it is not,
// ERegistroOcupado (the lock-conflict text). Other errors reach the caller.
// With `renumerar`, the breakdown was numbered for this line (the article's
// highest + 1, read without a lock): its values' rows in VALOR_PROP are locked
// first (another save creating the same values: ERegistroOcupado); a stored
// breakdown of the article with the same values is taken instead of a new one
// (number set, no longer new), before each try; when another save took the
// number, it takes the next free one (a bounded number of tries).
void InsertarDesgloseSeleccionado(TIBSQL& sql, TArticulo& articulo, bool renumerar = false);
