// TLineaCoste: the base of the three cost lines of production processes and
// repair jobs — labour (TLineaManoObra), machine (TLineaMaquinaria) and other
// items (TLineaOtros). A line belongs to one owner, a process (TProceso) or a
// repair job (TTrabajoReparacion), neither owned; the owner creates it, numbers
// it and frees it as its concrete class.
//
// A process line carries cost only (quantity, unit cost, total, comment). A job
// line also carries a sale side: unit price, discount, VAT and surcharge from its
// own VAT type (owned), total, and whether it is invoiced; it reads its customer
// and series through the job's repair order.
//
// Rows. Each kind declares its row once, over three tables chosen by the owner
// (TTablaCoste): a report process's (PARTE_PROCESO_*, TIPO_ 22), a formula
// process's (FORMULA_PROCESO_*, no TIPO_) or a repair job's (ORDEN_TRABAJO_*,
// TIPO_ 24, numbered NUMLIN by the job). The inserts take the caller's statement,
// never commit and let every database error reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/iva.h"
#include "business/core/declaracion.h"
#include "business/core/portador_datos.h"
#include "business/production/linea_fabricacion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

class TIBCustomStatement;
class TPaginaObjetos;
class TProceso;
class TTrabajoReparacion;

// The table a cost line's row is in, by its owner.
enum class TTablaCoste : std::uint8_t { Parte, Formula, Trabajo };

struct TDatosLineaCoste {
  virtual ~TDatosLineaCoste() = default;

  std::string Comentario;
  double Cantidad = 0;
  TDateTime FechaConsumo = 0;  // the day the work or item was used; written whatever it is
  double VentaTotal = 0;       // sale total with taxes
  double VentaUd = 0;          // unit sale price
  std::string Observaciones;
  bool Facturable = true;  // invoiced to the customer
  double PorDto = 0;
  double Base = 0;
  double Iva = 0;  // VAT percent
  double ImporteIva = 0;
  double Recargo = 0;  // surcharge percent
  double ImporteRecargo = 0;
};

class TLineaCoste : public TPortadorDatos, public TLineaFabricacion {
 public:
  // The columns the three kinds share, by table: the owner's key (TIPO_,
  // SERIE_, NUMERO_ and PROCESOFABRICACION_ or TRABAJO_ with NUMLIN), the cost,
  // and a job line's sale side, IVA_ the VAT type's code (NULL when 0).
  static const TRegistro<TLineaCoste>& Columnas();

  ~TLineaCoste() override;

  TDatosLineaCoste& Datos() { return *FDatos; }
  const TDatosLineaCoste& Datos() const { return *FDatos; }

  TProceso* GetProceso() const { return FProceso; }
  void SetProceso(TProceso* proceso) { FProceso = proceso; }
  TTrabajoReparacion* GetTrabajo() const { return FTrabajo; }
  void SetTrabajo(TTrabajoReparacion* trabajo) { FTrabajo = trabajo; }
  TIva& GetIva() { return FIva; }
  const TIva& GetIva() const { return FIva; }

  // COSTETOTAL := CANTIDAD x COSTEUD; a job line then its sale side: rates from
  // its VAT type, BASE net of PORDTO, no VAT for a VAT-exempt customer, the
  // surcharge only where the customer or the order's series applies it (else
  // RECARGO 0), VENTATOTAL the base with both taxes. Nothing is rounded to
  // decimals; each operation rounds in `direccion`.
  void CalcularImportes() override;
  void CalcularImportes(RoundingDirection direccion) override;
  // The row under the line's process: the report's table when the process has a
  // report, else the formula's; 0 and nothing written when it has neither.
  int InsertarLineaProceso(TIBSQL& sql) override;
  // The row under the line's job, in its repair order; 0 and nothing written
  // without a job.
  virtual int InsertarLineaTrabajo(TIBSQL& sql);
  // Fills the line from a row of its kind's `tabla` joined with its master row
  // (the kind's UnionMaestro): the line's fields of that table (a job line's
  // sale side, its VAT type's code and rates), then its operator, machine or
  // item, which reads itself from the row (LeerMaestro, `auxiliar` at hand; with
  // `objetos`, what it reads apart is read once per page or load).
  void LeerFila(TIBCustomStatement& fila, TTablaCoste tabla, TIBQuery& auxiliar, TPaginaObjetos* objetos = nullptr);

  // Column `columna` of the owner's key as the row binds it (0 NUMERO_, 1
  // SERIE_, 2 TIPO_): the job's repair order, else the process's report, else
  // its formula; NULL without one.
  TValorCampo ValorClave(int columna) const;

 protected:
  explicit TLineaCoste(std::unique_ptr<TDatosLineaCoste> datos);

  // The kind's declaration (variants TTablaCoste).
  virtual const TDeclaracion& DeclaracionFila() const = 0;
  // The operator, machine or item of the line from its joined row.
  virtual void LeerMaestro(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaObjetos* objetos) = 0;

 private:
  int Escribir(TIBSQL& sql, TTablaCoste tabla);

  std::unique_ptr<TDatosLineaCoste> FDatos;
  TIva FIva;
  TProceso* FProceso = nullptr;
  TTrabajoReparacion* FTrabajo = nullptr;
};

// Replaces `lista` (through `nueva`, which makes and appends a line) by the rows
// of kind L in `tabla`, aliased T and left-joined with their master rows (a
// line whose operator, machine or item is gone still loads), that `filtro`
// selects with the parameters `enlazar` binds, in `orden`. Returns the rows read.
template <class L, class Nueva, class Enlazar>
int CargarLineasCoste(TIBQuery& query, TTablaCoste tabla, const char* filtro, const char* orden, Enlazar enlazar,
                      Nueva nueva) {
  query.Close();
  query.SQL().SetText("SELECT * FROM " + L::Declaracion().Tabla(static_cast<int>(tabla)) + " T " +
                      L::UnionMaestro() + " WHERE " + filtro + " ORDER BY " + orden);
  enlazar(query);
  query.Open();
  const int filas = query.RecordCount();
  TIBQuery auxiliar(query.Database(), query.Transaction());
  for (; !query.Eof(); query.Next()) nueva().LeerFila(query, tabla, auxiliar);
  query.Close();
  return filas;
}

// The declaration of cost-line kind L over its three tables, with its item
// column written from `item` (the clients' "id_").
template <class L, class F>
TRegistro<L> DeclararLineaCoste(std::string nombre, const char* parte, const char* formula, const char* trabajo,
                                std::string columnaItem, F item) {
  TRegistro<L> r({.nombre = std::move(nombre)},
                 {{TTablaCoste::Parte, parte}, {TTablaCoste::Formula, formula}, {TTablaCoste::Trabajo, trabajo}});
  r.Incluir(TLineaCoste::Columnas())
      .Calculada(std::move(columnaItem), TTipoColumna::Texto, [item](const L& l) { return item(l); })
      .Json("id_", TTipoValorJSON::Texto);
  return r;
}
