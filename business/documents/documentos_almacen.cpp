// The two sides of the stock documents (salida_almacen.h, entrada_almacen.h): their
// columns, copies and own operations; and the document a related line names.
#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/documents/columnas_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/presupuesto.h"
#include "business/documents/propuesta_compra.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "platform/rtl/text_helpers.h"

namespace {

using T = TTipoColumna;
using J = TTipoValorJSON;

// A column of the customer's data as the document prints it.
template <std::string TDatosCliente::*campo>
TRegistroDocumento<TSalidaAlmacen>& DatoCliente(TRegistroDocumento<TSalidaAlmacen>& f, const char* columna) {
  // The member pointer is a template argument, so neither lambda has to capture it, and each
  // instantiation ties one column to one text field of the customer. Reads go through GetCliente,
  // writes through ReferenciaCliente.
  return f
      .Propia(columna, T::Texto,
              [](TSalidaAlmacen& s, const TValorCampo& v) {
                // The text is taken out of the value and kept inside the lambda, so the change
                // handed to Ajustar does not refer back to the value.
                s.ReferenciaCliente().Ajustar([texto = TextoDeValor(v)](TCliente& c) { c.Datos().*campo = texto; });
              },
              [](const TSalidaAlmacen& s) -> TValorCampo { return s.GetCliente().Datos().*campo; })
      .Opcional();
}

}  // namespace

// Outgoing ------------------------------------------------------------------------------

const TRegistroDocumento<TSalidaAlmacen>& TSalidaAlmacen::Columnas() {
  using S = TSalidaAlmacen;
  using D = TDatosSalidaAlmacen;
  // Built on the first call and shared by every later one, since the function hands out a
  // reference to it.
  static const auto f = [] {
    auto r = TRegistroDocumento<S>::Fragmento();
    // The common columns go in first, so NUMEROSALIDA_ comes after the ones they bring.
    r.Incluir(TDocumentoAlmacen::Columnas())
        .ClaveEntera("NUMEROSALIDA_", &D::Numero).Json("documento_", J::EnteroTexto).NoNegativo()
        .FlagSN("COBRADO", &D::Cobrado).Json("cobrado", J::Texto)
        .Propia("CLIENTE_", T::Entero,
                [](S& s, const TValorCampo& v) { s.NumeroCliente() = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const S& s) -> TValorCampo { return std::int64_t{s.NumeroCliente()}; })
        .Json("cliente_", J::EnteroTexto)
        .Texto("NOMCLI", &D::NomCli)
        .Entero("NUMEROFAC_", &D::NumeroFac).Json("documento_fac", J::EnteroTexto).SoloInsertar();
    // These six columns land in the customer object, unlike NOMCLI, which is the document's own
    // field and can hold a different text.
    DatoCliente<&TDatosCliente::NomComercial>(r, "NOMCOMERCIALCLI");
    DatoCliente<&TDatosCliente::Nif>(r, "NIFCLI");
    DatoCliente<&TDatosCliente::Direccion>(r, "DIRECCIONCLI");
    DatoCliente<&TDatosCliente::CPostal>(r, "CPOSTALCLI");
    DatoCliente<&TDatosCliente::Poblacion>(r, "POBLACIONCLI");
    DatoCliente<&TDatosCliente::NombreProvincia>(r, "PROVINCIACLI");
    r.FlagSN("ENVIADO_EMAIL", &D::EnviadoEmail).Opcional();
    columnas_venta::Sincronizado(r)
        .Opcional()
        .Codigo("ID_TERMINAL", &D::IdTerminal).Opcional().Json("id_terminal", J::Texto).Largo(40)
        // The points go with their card: both NULL without one.
        .Codigo("TFIDE_NUMERO_", &D::TfideNumero).Opcional()
        .Propia("TFIDE_MOV_PUNTOS", T::Entero,
                [](S& s, const TValorCampo& v) { s.Datos().TfideMovPuntos = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const S& s) -> TValorCampo {
                  // A card number of only spaces counts as no card and gives NULL; with a card, 0
                  // points are written as 0.
                  if (Trim(s.Datos().TfideNumero).empty()) return {};
                  return std::int64_t{s.Datos().TfideMovPuntos};
                })
        .Opcional();
    // GuardarEnviadoEmail asks for this group by the same text, so the two strings have to change
    // together.
    r.Parcial("enviado_email", {"ENVIADO_EMAIL"});
    return r;
  }();
  return f;
}

TSalidaAlmacen::TSalidaAlmacen() { SetClassName("TSalidaAlmacen"); }

TSalidaAlmacen::~TSalidaAlmacen() = default;

TSalidaAlmacen& TSalidaAlmacen::Copiar(const TSalidaAlmacen& origen) {
  if (&origen == this) return *this;
  CopiarComun(origen);
  FCliente.Copiar(origen.FCliente);
  // The printed name is stored apart from the customer, so copying the customer alone would leave
  // this document's old name in place.
  Datos().NomCli = origen.Datos().NomCli;
  Datos().Observaciones = origen.Datos().Observaciones;
  return *this;
}

int TSalidaAlmacen::GuardarEnviadoEmail(TIBSQL& sql) { return EscribirParcial(sql, "enviado_email"); }

// Sums up the lines' Comprado as one state: lines with 1 and 2 give 1, lines with 2 and 2 give 2,
// and lines with 2 and 0 give 0, because neither rule applies. Each line needs its Comercial set
// beforehand.
std::int32_t TSalidaAlmacen::CalcularComprado() const {
  int unos = 0, doses = 0;
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    const std::int32_t comprado = Lineas().GetItem(i).Datos().Comercial->Comprado;
    unos += comprado == 1;
    doses += comprado == 2;
  }
  // Each rule overrides the one before: all 2 (no lines included) wins.
  std::int32_t estado = 0;
  if (unos > 0) estado = 1;
  if (doses == Lineas().GetCount()) estado = 2;
  return estado;
}

// Incoming ------------------------------------------------------------------------------

const TRegistroDocumento<TEntradaAlmacen>& TEntradaAlmacen::Columnas() {
  using E = TEntradaAlmacen;
  using D = TDatosEntradaAlmacen;
  // PAGADO lives in Cobrado, a field inherited from the common data, and the supplier is
  // identified by a text code where the outgoing side uses a number for its customer.
  static const auto f =
      TRegistroDocumento<E>::Fragmento()
          .Incluir(TDocumentoAlmacen::Columnas())
          .ClaveEntera("NUMEROENTRADA_", &D::Numero)
          .FlagSN("PAGADO", &D::Cobrado)
          .Propia("PROVEEDOR_", T::Codigo,
                  [](E& e, const TValorCampo& v) { e.GetProveedor().Datos().Proveedor = TextoDeValor(v); },
                  [](const E& e) -> TValorCampo { return e.GetProveedor().Datos().Proveedor; })
          .Texto("NOMPROVEEDOR", &D::NomProveedor)
          .Entero("FACTURA_", &D::Factura).SoloInsertar()
          .Doble("PORIMPESPECIAL", &D::PorImpEspecial).Opcional()
          .Doble("TOTALIMPESPECIAL", &D::TotalImpEspecial).Opcional()
          .Doble("IMPIVAIMPESPECIAL", &D::ImpIvaImpEspecial).Opcional()
          .Doble("RECIMPESPECIAL", &D::RecImpEspecial).Opcional()
          .Propia("PORIVAIMPESPECIAL", T::Entero,
                  [](E& e, const TValorCampo& v) {
                    // Only the VAT type's code is set here; its other data stay as they were.
                    e.GetIvaImpEspecial().Datos().Iva = static_cast<std::int32_t>(EnteroDeValor(v));
                  },
                  [](const E& e) -> TValorCampo { return std::int64_t{e.GetIvaImpEspecial().Datos().Iva}; })
          .Opcional();
  return f;
}

// Both objects are created here because the getters dereference their pointers; nothing in this
// class replaces them later, so references to them hold while the document lives.
TEntradaAlmacen::TEntradaAlmacen()
    : FProveedor(std::make_unique<TProveedor>()), FIvaImpEspecial(std::make_unique<TIva>()) {
  SetClassName("TEntradaAlmacen");
}

// Defaulted here, where TProveedor is complete, since the header only forward-declares it and
// unique_ptr must see the full type to delete it.
TEntradaAlmacen::~TEntradaAlmacen() = default;

TEntradaAlmacen& TEntradaAlmacen::Copiar(const TEntradaAlmacen& origen) {
  if (&origen == this) return *this;
  CopiarComun(origen);
  // The contents are copied into this document's own supplier object; the pointers of the two
  // documents stay separate.
  FProveedor->Copiar(*origen.FProveedor);
  TDatosEntradaAlmacen& d = Datos();
  const TDatosEntradaAlmacen& o = origen.Datos();
  d.NomProveedor = o.NomProveedor;
  FIvaImpEspecial->Copiar(*origen.FIvaImpEspecial);
  d.TotalImpEspecial = o.TotalImpEspecial;
  d.ImpIvaImpEspecial = o.ImpIvaImpEspecial;
  d.RecImpEspecial = o.RecImpEspecial;
  return *this;
}

// The document of a related line ------------------------------------------------------

std::unique_ptr<TDocumentoAlmacenLinea> NuevoDocumentoAlmacen(TLado lado, std::int32_t tipo, std::int32_t serie,
                                                              std::int32_t numero) {
  std::unique_ptr<TDocumento> documento;
  const bool venta = lado == TLado::Venta;
  switch (tipo) {
    case TDocumento::kTipoPresupuesto:
      // The first branch is converted to the base pointer by hand because the two make_unique
      // results have unrelated types and the conditional operator needs a common one.
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TPresupuesto>())
                        : std::make_unique<TPropuestaCompra>();
      break;
    case TDocumento::kTipoPedido:
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TPedidoCliente>())
                        : std::make_unique<TPedidoCompra>();
      break;
    case TDocumento::kTipoAlbaran:
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TAlbaranVenta>())
                        : std::make_unique<TAlbaranCompra>();
      break;
    // A type outside the three gives null, so the caller has to test the result before using it.
    default: return nullptr;
  }
  // Only the series and number are filled in; no query runs here, so the rest of the document
  // holds its initial values.
  documento->GetSerie().Datos().Serie = serie;
  documento->Datos().Numero = numero;
  return documento;
}
