// The purchase invoice's parts built on first use, its numbering and the notes
// it gathers.
#include "business/invoices/factura_entrada_almacen.h"

#include "business/catalogue/iva.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/documento_clave.h"
#include "business/documents/factura_del_albaran.h"
#include "business/documents/numeracion.h"
#include "business/invoices/vencimientos_factura_lado.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

// What a key holder never asks for, built together on first use.
struct TFacturaEntradaAlmacen::TPartes {
  TAlbaranes Albaranes;
  TIva IvaPortes;  // code -1 while unset
  TVencimientos Vencimientos;
  TAnticipos ReferenciasVto;  // applied by the instalments' write
  TAnticipos Anticipos;       // loaded
  TBanco Banco;
  // Holds a pointer to Banco, which must stay declared above it so that it is built earlier and
  // destroyed later.
  TCuentaBancaria Cuenta{&Banco};
  TIva IvaImpEspecial;
};

TFacturaEntradaAlmacen::TFacturaEntradaAlmacen() {
  Datos().Tipo = kTipoDocumento;
  Datos().FechaContable = RelojActual().Now();
  SetClassName("TFacturaEntradaAlmacen");
}

// Returns early when the parts were never built, as for a key holder. Otherwise the lists are
// emptied while the invoice is still whole, because LimpiarLineas calls back into the copies.
TFacturaEntradaAlmacen::~TFacturaEntradaAlmacen() {
  if (!FPartes) return;
  LimpiarLineas();
  LimpiarVencimientos();
  LimpiarAnticipos();
}

// FPartes is mutable, so even a const getter builds the whole set on first call. Code that must
// keep a key holder light tests FPartes itself, as the Limpiar methods do.
TFacturaEntradaAlmacen::TPartes& TFacturaEntradaAlmacen::Partes() const {
  if (!FPartes) FPartes = std::make_unique<TPartes>();
  return *FPartes;
}

const TFacturaEntradaAlmacen::TAlbaranes& TFacturaEntradaAlmacen::Albaranes() const { return Partes().Albaranes; }
TFacturaEntradaAlmacen::TAlbaranes& TFacturaEntradaAlmacen::AlbaranesPropios() { return Partes().Albaranes; }
TFacturaEntradaAlmacen::TVencimientos& TFacturaEntradaAlmacen::Vencimientos() { return Partes().Vencimientos; }
const TFacturaEntradaAlmacen::TVencimientos& TFacturaEntradaAlmacen::Vencimientos() const {
  return Partes().Vencimientos;
}
TFacturaEntradaAlmacen::TAnticipos& TFacturaEntradaAlmacen::Anticipos() { return Partes().Anticipos; }
TFacturaEntradaAlmacen::TAnticipos& TFacturaEntradaAlmacen::ReferenciasVto() { return Partes().ReferenciasVto; }
TIva& TFacturaEntradaAlmacen::GetIvaPortes() const { return Partes().IvaPortes; }
TIva& TFacturaEntradaAlmacen::GetIvaImpEspecial() const { return Partes().IvaImpEspecial; }
TCuentaBancaria& TFacturaEntradaAlmacen::GetCuentaBancaria() const { return Partes().Cuenta; }
TBanco& TFacturaEntradaAlmacen::GetBanco() const { return Partes().Banco; }

TClaveFactura TFacturaEntradaAlmacen::ClaveFactura() const { return {GetSerie().Datos().Serie, Datos().Numero}; }

// Adds up both lists: 3 instalments and 1 applied advance return 4. The advances in Anticipos are
// not touched; LimpiarAnticipos frees those.
int TFacturaEntradaAlmacen::LimpiarVencimientos() {
  return FPartes ? FPartes->Vencimientos.Limpiar() + FPartes->ReferenciasVto.Limpiar() : 0;
}

int TFacturaEntradaAlmacen::LimpiarAnticipos() { return FPartes ? FPartes->Anticipos.Limpiar() : 0; }

void TFacturaEntradaAlmacen::LimpiarLineas() {
  if (!FPartes) return;
  // Only the copies are unlinked. The note once passed to AnadirAlbaran keeps its Facturado mark,
  // so it must be cleared before that note can be gathered again, as Reunir does.
  for (const auto& albaran : FPartes->Albaranes) albaran->SetFactura(nullptr);
  FPartes->Albaranes.Limpiar();
}

std::string TFacturaEntradaAlmacen::GetDescripcion() const { return DescripcionNumerada("Factura de Compra"); }

std::int32_t TFacturaEntradaAlmacen::NuevoNumero(TIBQuery& query) {
  return Datos().Numero = PrimerNumeroLibre(GetSerie(), TClaseNumeracion::FacturaCompra, query);
}

// Cobrado holds the PAGADO of a purchase note.
bool TFacturaEntradaAlmacen::AlbaranesPagados() const {
  for (const auto& albaran : Albaranes())
    if (!albaran->Datos().Cobrado) return false;
  return true;
}

// The query is unused: gathering works only on what the note already holds in memory.
bool TFacturaEntradaAlmacen::AnadirAlbaran(TEntradaAlmacen* albaran, TIBQuery&) {
  // An accepted note is marked Facturado below, so offering the same one twice returns false the
  // second time.
  if (!albaran || albaran->Datos().Facturado) return false;
  TPartes& p = Partes();
  const bool primero = p.Albaranes.GetCount() == 0;
  if (!primero) {
    const std::int32_t ivaPortes = p.IvaPortes.Datos().Iva;
    if (albaran->GetSerie().Datos().Serie != GetSerie().Datos().Serie) return false;
    if (albaran->GetProveedor().Datos().Proveedor != GetProveedor().Datos().Proveedor) return false;
    // With -1 on the invoice any code passes; with 2, a note of 3 is refused, and so is one still
    // at -1.
    if (ivaPortes >= 0 && ivaPortes != albaran->GetIvaPortes().Datos().Iva) return false;
  }

  // Everything that can fail comes before the first change.
  auto copia = std::make_unique<TDocumentoClave<TEntradaAlmacen>>();
  copia->Copiar(*albaran);
  copia->Datos().Anticipo = albaran->Datos().Anticipo;
  copia->Datos().AnticipoTotal = albaran->Datos().AnticipoTotal;
  // The copy points at this invoice for as long as it is listed; LimpiarLineas takes the link
  // away.
  copia->SetFactura(this);

  if (primero) {
    // Happens on each first note, also when a stored invoice is emptied and gathered again, so a
    // caller that means to update must reset the mark afterwards. Numero is left alone, so a
    // number already given survives.
    SetNuevo(true);
    SetModificado(true);
    GetSerie().Datos().Serie = albaran->GetSerie().Datos().Serie;
    Datos().Fecha = RelojActual().Now();
    GetVendedor().Copiar(albaran->GetVendedor());
    GetProveedor().Copiar(albaran->GetProveedor());
    Datos().NomProveedor = GetProveedor().Datos().Nombre;
  }
  // From here copia is empty; the list owns the copy, and the caller still owns albaran.
  p.Albaranes.Agregar(std::move(copia));
  albaran->SetFactura(this);
  albaran->Datos().Facturado = true;
  albaran->Datos().Finalizado = true;
  // The last accepted note decides both VAT types. The carriage one can only change while it is
  // unset, but the special tax one is not compared, so notes of codes 1 and then 2 leave 2.
  p.IvaPortes.Copiar(albaran->GetIvaPortes());
  p.IvaImpEspecial.Copiar(albaran->GetIvaImpEspecial());
  return true;
}

// Reduces the invoice to series, number and date, so that code dealing with notes can name their
// invoice without needing this class.
TFacturaDelAlbaran FacturaDelAlbaran(const TFacturaEntradaAlmacen& factura) {
  return {factura.GetSerie().Datos().Serie, factura.Datos().Numero, factura.Datos().Fecha};
}
