// Customer rebates (tables RAPEL and RAPEL_TRAMO).
//
// TRapel: what a customer earns over a period: the customer's sales in the period
// (sale delivery notes whose stock is booked, tickets and invoices), restricted to
// one article, else one family, else one subfamily (none: every article), are
// summed in the kind's measure (TIPO_RAPEL 1 units, 2 litres, 3 net amount, 4
// gross amount); the measure picks a bracket, whose value is an amount per unit or
// litre (kinds 1, 2) or a percentage (kinds 3, 4). No amount is rounded.
//
// A load creates the customer (always) and the article, subfamily and family the
// row names, with the classification objects each needs; the rebate owns them.
// Saving rewrites the brackets numbered 1, 2, 3... in list order. Database errors
// raise, also those of the accumulation.
//
// TRapelTramo: one bracket: a lower bound not included, an upper one included (0:
// no upper bound), stored as whole numbers (truncated toward zero), and its value.
// Its own operations never change its flags, except that a load clears new and
// modified.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TCliente;
class TFamilia;
class TLineaAlmacen;
class TObjetosArticulo;
class TRapel;
class TSubFamilia;

struct TDatosRapelTramo {
  std::int32_t Rapel = 0;
  std::int32_t Tramo = 0;
  double UdsInicial = 0;
  double UdsFinal = 0;
  double Cuantia = 0;
};

class TRapelTramo : public TObjetoDeclarado<TRapelTramo, TDatosRapelTramo> {
 public:
  static const TRegistro<TRapelTramo>& Declaracion();

  // Zeroes the values; flags and rebate stay.
  void Limpiar() override { Datos() = {}; }
  // Reads the row's columns, stopping quietly at one that fails.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Insertar(TIBSQL& sql) override;
  int Consultar(TIBQuery& query) override;
  int Eliminar(TIBSQL& sql) override;
  // A bracket is rewritten with its rebate, never updated.
  int Modificar(TIBSQL&) override { return 0; }

  TRapel* GetRapel() const { return FRapel; }
  void SetRapel(TRapel* rapel) { FRapel = rapel; }

 private:
  TRapel* FRapel = nullptr;
};

struct TDatosRapel {
  std::int32_t Rapel = 0;
  std::string Nombre;
  TDateTime FechaIni = 0;  // first day of the period
  TDateTime FechaFin = 0;  // last day of the period
  std::string Periodicidad;
  std::int32_t TipoRapel = 0;
  double ImporteGenerado = 0;
  double ImportePagado = 0;
  std::string ReferenciaPago;
  double CantidadVendida = 0;  // the kind's measure over the period
  bool Cerrado = false;
};

class TRapel : public TObjetoDeclarado<TRapel, TDatosRapel> {
 public:
  static const TRegistro<TRapel>& Declaracion();

  TRapel();
  ~TRapel() override;

  // Deletes the brackets and the rebate; returns the RAPEL rows deleted.
  int Eliminar(TIBSQL& sql) override;

  // Consultar without loading what the row names: the customer and the scopes
  // stay objects of the row's codes, all the accumulation and a line's amount
  // use (a walk of a document's lines, whose customer and articles are loaded).
  int ConsultarCodigos(TIBQuery& query);
  // Recomputes CantidadVendida and ImporteGenerado from the customer's stored lines
  // as the query's transaction sees them, and writes the rebate back (brackets
  // included) on that transaction. A kind other than 1 to 4 generates 0 and keeps
  // the measure. Errors raise. A rebate without customer measures nothing.
  void CalcularAcumulado(TIBQuery& query);
  // The value of the first bracket (in list order) with a lower bound below
  // `valor` and an upper bound of 0 or at least `valor`; 0 when none.
  double ImporteTramo(double valor) const;
  // The rebate of one line, with the bracket of the stored measure.
  double ImporteLinea(const TLineaAlmacen& linea) const;

  // Replaces the brackets with the stored ones of rebate `rapel` when it has any;
  // returns the rows read.
  int CargarTramos(TIBQuery& query, std::int32_t rapel);
  // Numbers the brackets 1, 2, 3... under this rebate and inserts them; returns
  // how many.
  int InsertarTramos(TIBSQL& sql);
  // Deletes the stored brackets (flags all clear); returns the rows deleted.
  int EliminarTramos(TIBSQL& sql);
  TListaPropia<TRapelTramo>& Tramos() { return FTramos; }
  const TListaPropia<TRapelTramo>& Tramos() const { return FTramos; }
  TRapelTramo& GetTramo(int index) const { return FTramos.GetItem(index); }
  TRapelTramo& NuevoTramo();
  void LimpiarTramos() { FTramos.Limpiar(); }

  // Null when the rebate has none.
  TCliente* GetCliente() const { return FCliente.get(); }
  TArticulo* GetArticulo() const { return FArticulo.get(); }
  TSubFamilia* GetSubFamilia() const { return FSubFamilia.get(); }
  TFamilia* GetFamilia() const { return FFamilia.get(); }
  // Replace the customer or a scope with a new object of that key.
  TCliente& CrearCliente(std::int32_t cliente);
  TArticulo& CrearArticulo(const std::string& articulo);
  TSubFamilia& CrearSubFamilia(const std::string& subfamilia);
  TFamilia& CrearFamilia(const std::string& familia);

 protected:
  // Dates 1/1/1899 to 1/1/2999, no customer or scope, one empty bracket numbered 1.
  void TrasLimpiar() override;
  // Loads the customer, article, subfamily and family (a failure ends those loads
  // quietly), then the brackets.
  void TrasConsultar(TIBQuery& query) override;
  void TrasInsertar(TIBSQL& sql) override { InsertarTramos(sql); }
  void TrasModificar(TIBSQL& sql) override;

 private:
  void LiberarObjetos();

  bool FSoloCodigos = false;  // ConsultarCodigos running

  std::unique_ptr<TCliente> FCliente;
  std::unique_ptr<TObjetosArticulo> FObjetosArticulo;  // before the article: freed after it
  std::unique_ptr<TArticulo> FArticulo;
  std::unique_ptr<TFamilia> FFamiliaSubFamilia;
  std::unique_ptr<TSubFamilia> FSubFamilia;
  std::unique_ptr<TFamilia> FFamilia;
  TListaPropia<TRapelTramo> FTramos;
};
