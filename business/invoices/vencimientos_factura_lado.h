// What a sales and a purchase invoice do alike with their stored instalments,
// the side given by its tables and columns: whether one is settled or remitted,
// their removal (the advances' used amounts given back first) and the load, and
// the references their advances hold to the invoice. Their generation, writing
// and the advances' load are vencimientos_factura_plantillas.h, over the same
// side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/lista_propia.h"
#include "business/invoices/albaranes_factura.h"
#include "platform/db/ibx.h"

class TAlbaranCompra;
class TAlbaranVenta;
class TCliente;
class TDocumento;
class TEntradaAlmacen;
class TProveedor;
class TSalidaAlmacen;
class TVencimientoCobro;
class TVencimientoPago;
class TVtoAnticipoCobro;
class TVtoAnticipoPago;

struct TLadoVencimientos {
  const char* tabla;      // the instalments' own rows: VENCIMIENTOCOBRO, VENCIMIENTOPAGO
  const char* tercero;    // their party's column: CLIENTE_, PROVEEDOR_
  const char* marca;      // their settled mark: COBRADO, PAGADO
  const char* liquidado;  // a settlement movement's amount: HABER, DEBE
  const char* es;         // REFERENCIASVTO.ES of the side: "S", "E"
  const char* vinculoAnticipo;   // the advances' own rows: VTOANTICOBRO, VTOANTIPAGO
  const char* tiposAnticipo;     // the kinds of document whose advances refer to the invoice itself
  const char* unionMovimiento;   // JOIN, or LEFT OUTER JOIN to load an advance without a settlement
  const char* conceptoAnticipo;  // the advance instalment's concept
  TTablaAlbaranesFactura albaranes;  // the delivery notes' table
};

inline constexpr TLadoVencimientos kVencimientosCobro{"VENCIMIENTOCOBRO",
                                                      "CLIENTE_",
                                                      "COBRADO",
                                                      "HABER",
                                                      "S",
                                                      "VTOANTICOBRO",
                                                      "(R.TIPODOC_=10 OR R.TIPODOC_=24 OR R.TIPODOC_=40)",
                                                      "JOIN",
                                                      "Cobro por Anticipo",
                                                      {"SALIDAALMACEN", "NUMEROSALIDA_", "NUMEROFAC_"}};
inline constexpr TLadoVencimientos kVencimientosPago{"VENCIMIENTOPAGO",
                                                     "PROVEEDOR_",
                                                     "PAGADO",
                                                     "DEBE",
                                                     "E",
                                                     "VTOANTIPAGO",
                                                     "R.TIPODOC_=10",
                                                     "LEFT OUTER JOIN",
                                                     "Pago por Anticipo",
                                                     {"ENTRADAALMACEN", "NUMEROENTRADA_", "FACTURA_"}};

// "Vto. Fra. 0001/0000025-02": `prefijo`, the series and number zero-filled, the
// instalment's number.
std::string ConceptoVencimientoFactura(const char* prefijo, std::int32_t serie, std::int32_t numero, int vencimiento);

// The document an applied advance names in its reference: a sales advance's
// repair order before its document; null when none.
const TDocumento* DocumentoDelAnticipo(const TVtoAnticipoCobro& anticipo);
const TDocumento* DocumentoDelAnticipo(const TVtoAnticipoPago& anticipo);
// A loaded instalment's settled mark and party code (CLIENTE_, PROVEEDOR_).
void CompletarVencimiento(TVencimientoCobro& v, char marca, TIBQuery& fila);
void CompletarVencimiento(TVencimientoPago& v, char marca, TIBQuery& fila);
// The party of a delivery note given to the header of its advance's document.
void CopiarTerceroDocumento(TSalidaAlmacen& documento, const TSalidaAlmacen& nota);
void CopiarTerceroDocumento(TEntradaAlmacen& documento, const TEntradaAlmacen& nota);

// The advances of the documents a delivery note bills, each with a header of
// its own that names its document: a sales note's repair orders (kind 24),
// loaded now; a purchase note bills none.
std::vector<std::unique_ptr<TVtoAnticipoCobro>> AnticiposVinculados(TAlbaranVenta& nota, TIBQuery& query);
std::vector<std::unique_ptr<TVtoAnticipoPago>> AnticiposVinculados(TAlbaranCompra& nota, TIBQuery& query);
// An invoice's key as the statements below bind it.
struct TClaveFactura {
  std::int32_t serie = 0;
  std::int32_t numero = 0;
};

// True when an instalment of the invoice was settled from outside the invoice:
// remitted, holding a settlement movement that names no movement it came from (a
// collection or payment; one that names an advance's receipt is an application
// the removal gives back), or marked settled without any such application (the
// advance instalment the invoice's advances settled is not). Such an invoice is
// neither deleted nor given new instalments.
bool TieneVencimientosSaldados(TIBQuery& query, const TLadoVencimientos& lado, TClaveFactura factura);
// Gives every advance movement back what the instalments' settlements used (a
// NULL used amount counting as 0), one statement each, takes what their
// movements charged and settled off each party's DEBE and HABER (each summed as
// SumaImportes sums what the writing added, so that they come off to the last
// bit: `propio` when it is the instalments' party, else a party of that code),
// then deletes the instalments' movements, their own rows and
// their due dates; returns the due dates deleted.
int EliminarVencimientosFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura, TCliente& propio);
int EliminarVencimientosFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura, TProveedor& propio);
// The sum of `importes` computed upward in ascending order: the same amounts
// give the same sum in any order, as the writing of an invoice's instalments
// charges a party and their removal gives back.
double SumaImportes(std::vector<double> importes);
// Deletes the references the side's advances hold to the invoice.
int EliminarReferenciasFactura(TIBSQL& sql, const TLadoVencimientos& lado, TClaveFactura factura);
// The key columns of the instalments of a page of invoices (X.SERIE_,
// X.FACTURA_), for `facturas`, each an invoice's series and number.
TPaginaClaves PaginaVencimientosFacturas(const std::vector<std::vector<TValorSQL>>& facturas);
// The statements that read the instalments of `pagina`'s invoices joined with
// their due dates, by invoice and number, one per slice of invoices.
std::vector<TConsulta> ConsultasVencimientosFacturas(const TLadoVencimientos& lado, const TPaginaClaves& pagina);

// Appends to `lista(i)` the stored instalments of invoice i of `facturas`
// (series and number), in number order, each read from its row and completed by
// `completar(i, instalment, mark, row)`, one statement per slice of invoices;
// returns how many.
template <class V, class FLista, class F>
int CargarVencimientosFacturas(TIBQuery& query, const TLadoVencimientos& lado,
                               const std::vector<std::vector<TValorSQL>>& facturas, FLista lista, F completar) {
  const TPaginaClaves pagina = PaginaVencimientosFacturas(facturas);
  int filas = 0;
  for (const TConsulta& consulta : ConsultasVencimientosFacturas(lado, pagina)) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : pagina.Duenos(query)) {
        V& v = lista(i).Agregar(std::make_unique<V>());
        v.LeerDeDataSet(query);
        const TField& marca = query.FieldByName(lado.marca);
        completar(i, v, marca.IsNull() || marca.AsString().empty() ? '\0' : marca.AsString().front(), query);
        ++filas;
      }
    query.Close();
  }
  return filas;
}
