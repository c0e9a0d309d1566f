/*
 * Assembles a sales invoice from delivery notes and keeps its heavier parts in one block that
 * Partes() creates on demand. The accessors go through Partes(), while counting, clearing and
 * destruction test FPartes first, so an invoice used only for its key never builds the block.
 * AnadirAlbaran takes the header from the first note, checks later ones against it and stores a
 * copy linked back to the invoice. Advances may be owned or borrowed, and one ordered list covers
 * both.
 */
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/documents/numeracion.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

// What a key holder never asks for, built together on first use in the order of
// a whole invoice.
struct TFacturaSalidaAlmacen::TPartes {
  TAlbaranes Albaranes;
  TIva IvaPortes;  // code -1 while unset
  TVencimientos Vencimientos;
  TReferenciasVto ReferenciasVto;
  // Every advance in order; the invoice's own also live in AnticiposPropios.
  std::vector<TVtoAnticipoCobro*> Anticipos;
  TListaPropia<TVtoAnticipoCobro> AnticiposPropios;
  TBanco Banco;
  // Takes the address of Banco, which must stay declared above it: members are built in
  // declaration order and destroyed in reverse.
  TCuentaBancaria Cuenta{&Banco};
  TTipoVenta TipoVenta;
};

TFacturaSalidaAlmacen::TFacturaSalidaAlmacen() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaSalidaAlmacen");
}

// Makes a key holder with just the register's code set.
TFacturaSalidaAlmacen::TFacturaSalidaAlmacen(std::int32_t caja) : TFacturaSalidaAlmacen() {
  GetTurno().GetCaja().Datos().Caja = caja;
}

TFacturaSalidaAlmacen::~TFacturaSalidaAlmacen() {
  if (!FPartes) return;
  LimpiarLineas();
  LimpiarVencimientos();
  LimpiarAnticipos();
}

// Const, yet the first call allocates, so even reading a part through a const invoice builds the
// whole block. Code that only needs to know whether something is there should test FPartes, as
// NumAnticipos does.
TFacturaSalidaAlmacen::TPartes& TFacturaSalidaAlmacen::Partes() const {
  if (!FPartes) FPartes = std::make_unique<TPartes>();
  return *FPartes;
}

const TFacturaSalidaAlmacen::TAlbaranes& TFacturaSalidaAlmacen::Albaranes() const { return Partes().Albaranes; }
TFacturaSalidaAlmacen::TAlbaranes& TFacturaSalidaAlmacen::AlbaranesPropios() { return Partes().Albaranes; }
TFacturaSalidaAlmacen::TVencimientos& TFacturaSalidaAlmacen::Vencimientos() { return Partes().Vencimientos; }
const TFacturaSalidaAlmacen::TVencimientos& TFacturaSalidaAlmacen::Vencimientos() const { return Partes().Vencimientos; }
TFacturaSalidaAlmacen::TReferenciasVto& TFacturaSalidaAlmacen::ReferenciasVto() { return Partes().ReferenciasVto; }
TIva& TFacturaSalidaAlmacen::GetIvaPortes() const { return Partes().IvaPortes; }
TTipoVenta& TFacturaSalidaAlmacen::GetTipoVenta() const { return Partes().TipoVenta; }
TCuentaBancaria& TFacturaSalidaAlmacen::GetCuentaBancaria() const { return Partes().Cuenta; }
TBanco& TFacturaSalidaAlmacen::GetBanco() const { return Partes().Banco; }

int TFacturaSalidaAlmacen::NumAnticipos() const {
  return FPartes ? static_cast<int>(FPartes->Anticipos.size()) : 0;
}

TVtoAnticipoCobro& TFacturaSalidaAlmacen::GetAnticipo(int index) const {
  // Also covers an invoice without parts: the count is then 0, each index is refused and FPartes
  // is not dereferenced.
  if (index < 0 || index >= NumAnticipos()) throw std::out_of_range("Índice de lista fuera de límites");
  return *FPartes->Anticipos[static_cast<std::size_t>(index)];
}

// The object goes to the owning list and its address to the ordered one. Adding own A, borrowed B
// and own C leaves A, B, C in Anticipos and A, C in AnticiposPropios.
TVtoAnticipoCobro& TFacturaSalidaAlmacen::AgregarAnticipo(std::unique_ptr<TVtoAnticipoCobro> anticipo) {
  TPartes& p = Partes();
  p.Anticipos.reserve(p.Anticipos.size() + 1);  // so that the push below cannot fail
  TVtoAnticipoCobro& propio = p.AnticiposPropios.Agregar(std::move(anticipo));
  p.Anticipos.push_back(&propio);
  return propio;
}

// The caller keeps ownership, so the advance must outlive its place in the list, which lasts until
// LimpiarAnticipos or the invoice's end.
void TFacturaSalidaAlmacen::AgregarAnticipoAjeno(TVtoAnticipoCobro& anticipo) { Partes().Anticipos.push_back(&anticipo); }

int TFacturaSalidaAlmacen::LimpiarAnticipos() {
  if (!FPartes) return 0;
  const int n = NumAnticipos();
  // The plain pointers go first, so the ordered list never holds an address already freed. The
  // count returned includes the borrowed advances.
  FPartes->Anticipos.clear();
  FPartes->AnticiposPropios.Limpiar();
  return n;
}

int TFacturaSalidaAlmacen::LimpiarVencimientos() {
  if (!FPartes) return 0;
  return FPartes->Vencimientos.Limpiar() + FPartes->ReferenciasVto.Limpiar();
}

void TFacturaSalidaAlmacen::LimpiarLineas() {
  if (!FPartes) return;
  // Unlinks the invoice's copies before they are released.
  for (const auto& albaran : FPartes->Albaranes) albaran->SetFactura(nullptr);
  FPartes->Albaranes.Limpiar();
}

std::string TFacturaSalidaAlmacen::GetDescripcion() const { return DescripcionNumerada("Factura de Venta"); }

std::int32_t TFacturaSalidaAlmacen::NuevoNumero(TIBQuery& query) {
  return Datos().Numero = PrimerNumeroLibre(GetSerie(), TClaseNumeracion::FacturaVenta, query);
}

namespace {

// The advances taken on the repair orders whose delivery note `albaran` is.
double AnticipoOrdenesReparacion(TSalidaAlmacen& albaran, TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT ANTICIPOTOTAL FROM ORDEN_REPARACION WHERE TIPO_ALB_=:TIPO_ AND SERIE_ALB_=:SERIE_ AND "
      "NUMERO_ALB_=:NUMERO_");
  query.ParamByName("TIPO_").SetAsInteger(TDocumento::kTipoAlbaran);
  query.ParamByName("SERIE_").SetAsInteger(albaran.GetSerie().Datos().Serie);
  query.ParamByName("NUMERO_").SetAsInteger(albaran.Datos().Numero);
  query.Open();
  double total = 0;
  // Several orders may share one note, so their advances add up; no order gives 0.
  for (; !query.Eof(); query.Next()) total += query.Fields(0).AsDouble();
  query.Close();
  return total;
}

}  // namespace

// Returns 1 when the note was added and 0 when it was refused, with neither invoice nor note
// changed. A null note or one already invoiced is refused. Passing `serie` skips the comparison of
// series, and on the first note it sets the invoice's own.
int TFacturaSalidaAlmacen::AnadirAlbaran(TSalidaAlmacen* albaran, TIBQuery& query, const TSerie* serie) {
  if (!albaran || albaran->Datos().Facturado) return 0;
  TPartes& p = Partes();
  const TTipoVenta* tipoVenta = albaran->TipoVentaDocumento();
  const bool primero = p.Albaranes.GetCount() == 0;
  if (!primero) {
    const std::int32_t ivaPortes = p.IvaPortes.Datos().Iva;
    if (!serie && albaran->GetSerie().Datos().Serie != GetSerie().Datos().Serie) return 0;
    if (albaran->NumeroCliente() != NumeroCliente()) return 0;
    // A code of -1 accepts any note. Since each accepted note's VAT is copied below, notes with -1
    // and then 2 are accepted, and a third with 3 is refused.
    if (ivaPortes >= 0 && ivaPortes != albaran->GetIvaPortes().Datos().Iva) return 0;
    if (tipoVenta && !p.TipoVenta.Igual(*tipoVenta)) return 0;
  }

  // Everything that can fail comes before the first change.
  const double anticipo = albaran->Datos().AnticipoTotal;
  // The orders are consulted only when the note carries no advance, so the same money is not
  // counted twice: a note with 50 adds 50, and one with 0 whose orders hold 30 and 20 also adds
  // 50.
  const double anticipoOrdenes = anticipo == 0 ? AnticipoOrdenesReparacion(*albaran, query) : 0;
  auto copia = std::make_unique<TDocumentoClave<TSalidaAlmacen>>();
  copia->Copiar(*albaran);
  // Set explicitly, so the amounts do not depend on what Copiar carries over.
  copia->Datos().Anticipo = albaran->Datos().Anticipo;
  copia->Datos().AnticipoTotal = anticipo;
  copia->SetFactura(this);

  if (primero) {
    SetNuevo(true);
    SetModificado(true);
    GetSerie().Datos().Serie = serie ? serie->Datos().Serie : albaran->GetSerie().Datos().Serie;
    Datos().FechaCierre = RelojActual().Now();
    GetVendedor().Copiar(albaran->GetVendedor());
    GetCliente().Copiar(albaran->GetCliente());
    Datos().NomCli = GetCliente().Datos().Nombre;
    if (tipoVenta) p.TipoVenta.Copiar(*tipoVenta);
  }
  p.Albaranes.Agregar(std::move(copia));
  albaran->SetFactura(this);
  // Marks the caller's own object, so offering it again returns 0. The change is in memory;
  // nothing is written to the database here.
  albaran->Datos().Facturado = true;
  albaran->Datos().Finalizado = true;
  p.IvaPortes.Copiar(albaran->GetIvaPortes());
  Datos().AnticipoTotal += anticipo + anticipoOrdenes;
  return 1;
}

// Runs after the base constructor, whose document kind and class name it replaces.
TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() {
  Datos().Tipo = kTipoDocumento;
  Datos().FraRectificativa = true;
  SetClassName("TFacturaSalidaRectificativa");
}

