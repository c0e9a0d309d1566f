// TDocumentoAlmacenDe<L>: a stock-document base of one side, with what the side's
// types make of its money matters (L: TLadoVenta of TSalidaAlmacen, TLadoCompra of
// TEntradaAlmacen).
//
// Advances. The advance list holds the advances taken on this document (L's
// advance class, each pointing to this document); the advance-use list one entry
// per use of an advance that concerns it, each entry owning the header of the
// document its advance belongs to when CargarAnticipos made it. Both lists own
// their entries. The save sequence rewrites the advances of orders and delivery
// notes (9, 10) on every insert and update — EliminarAnticipos (on an insert
// only when something is stored under the new key), then GuardarAnticipos, or
// GuardarReferenciasVto when only uses are held — and a delete removes them with
// their uses.
//
// Instalments. An invoice keeps a bare copy of each delivery note it covers, sets
// the copy's owning invoice and own-instalment list, and asks it for its
// instalments (GenerarVencimientos) from the note's payment method, the party's
// payment days and the note's total. The instalments belong to the invoice's list;
// the own-instalment list and the invoice are references the document never frees.
//
// The operations are the ledger's (business/ledger/anticipos_almacen.cpp and
// vencimientos_almacen.cpp), where the advance and instalment classes are known;
// one routine serves both sides. Nothing is caught: database errors reach the
// caller, a lock conflict as ERegistroOcupado.
#pragma once

#include <span>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/documents/documento_almacen.h"

class TRecorridoTramos;

template <class L>
class TDocumentoAlmacenDe : public TDocumentoAlmacen {
 public:
  using TAnticipo = typename L::TAnticipo;
  using TVencimientoLado = typename L::TVencimiento;
  using TFactura = typename L::TFactura;
  using TAnticipos = TListaPropia<TAnticipo>;
  using TVencimientos = TListaPropia<TVencimientoLado>;
  using TVencimientosPropios = std::vector<TVencimientoLado*>;

  TLado Lado() const override { return L::kLado; }

  TAnticipos& Anticipos() { return FAnticipos; }
  const TAnticipos& Anticipos() const { return FAnticipos; }
  TAnticipos& ReferenciasVto() { return FReferenciasVto; }
  const TAnticipos& ReferenciasVto() const { return FReferenciasVto; }
  // Free the entries (with the headers they own); return how many there were.
  int LimpiarAnticipos() { return FAnticipos.Limpiar(); }
  int LimpiarReferenciasVto() { return FReferenciasVto.Limpiar(); }

  // The invoice that holds this copy of a delivery note, and the list of the
  // instalments generated for it; the invoice's, null when none.
  TFactura* GetFactura() const { return FFactura; }
  void SetFactura(TFactura* factura) { FFactura = factura; }
  TVencimientosPropios* GetVencimientosPropios() const { return FVencimientosPropios; }
  void SetVencimientosPropios(TVencimientosPropios* lista) { FVencimientosPropios = lista; }

  // Appends to `lista` (the invoice's, numbered on from its last instalment) and to
  // the own-instalment list the instalments of this note; returns how many. 0 and
  // nothing without a list or when the payment method creates none ('M');
  // std::runtime_error "El documento no pertenece a ninguna factura" without an
  // owning invoice, before anything is made. The thread's floating-point
  // environment is never touched.
  int GenerarVencimientos(TVencimientos* lista, TIBQuery& query, double asignado);
  // Replaces both lists with what is stored for this document; returns the rows
  // read.
  int CargarAnticipos(TIBQuery& query);
  // CargarAnticipos for a page of documents of one kind: one query per slice of
  // their keys for the advances, one for the uses, one for the movements of both;
  // with `recorrido`, the advances and uses are the page's rows of the read's
  // statements (TRecorridoTramos).
  static int CargarAnticiposPagina(TIBQuery& query, std::span<TDocumentoAlmacenDe* const> documentos,
                                   TRecorridoTramos* recorrido = nullptr);
  // Inserts every advance (an advance without document, or with one numbered 0,
  // is pointed at this one), the uses, then each advance's settlement movement;
  // returns the rows the advance inserts report.
  int GuardarAnticipos(TIBSQL& sql);
  // Inserts one advance of the list as GuardarAnticipos inserts each (its due
  // date with the charge and the document's text, then its receipt), writing
  // nothing else: the stored advances and their uses stay. Returns the rows the
  // advance's insert reports.
  int InsertarAnticipo(TIBSQL& sql, TAnticipo& anticipo);
  // Inserts the uses held; returns how many.
  int GuardarReferenciasVto(TIBSQL& sql);
  // Deletes the stored advances of this document (their movements, link rows and
  // due dates), then the uses (EliminarReferenciasVto).
  void EliminarAnticipos(TIBSQL& sql);
  // Deletes the uses recorded on this document and the uses of its advances.
  void EliminarReferenciasVto(TIBSQL& sql);
  // Whether EliminarAnticipos has anything to delete: an advance linked to this
  // document or a use recorded on it or on its advances (one statement).
  bool AnticiposGuardados(TIBSQL& sql);

 protected:
  TDocumentoAlmacenDe() = default;

  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override {
    const std::int32_t tipo = Datos().Tipo;
    if (tipo != kTipoPedido && tipo != kTipoAlbaran) return;
    if (modo != TModoGuardado::Insertar || AnticiposGuardados(sql)) EliminarAnticipos(sql);
    if (FAnticipos.GetCount() > 0)
      GuardarAnticipos(sql);
    else if (FReferenciasVto.GetCount() > 0)
      GuardarReferenciasVto(sql);
  }
  void EliminarSatelites(TIBSQL& sql) override { EliminarAnticipos(sql); }

 private:
  // The advance's due date with its charge, pointed at this document when it
  // names none; and its receipt, drawing on what invoices already used of it.
  int InsertarVencimientoAnticipo(TIBSQL& sql, TAnticipo& anticipo);
  void InsertarLiquidacionAnticipo(TIBSQL& sql, TIBQuery& query, TAnticipo& anticipo);

  TAnticipos FAnticipos;
  TAnticipos FReferenciasVto;
  TFactura* FFactura = nullptr;
  TVencimientosPropios* FVencimientosPropios = nullptr;
};
