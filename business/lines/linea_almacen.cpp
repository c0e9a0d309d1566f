/*
 * Maps a warehouse line to its table row and keeps what hangs from it: document, article codes,
 * fee, picture, long text, related lines and child rows. Declaracion joins two column fragments
 * with the line's own columns and serves sales and purchases alike; the line's side comes from
 * whichever document pointer is set, so Lado and ClaveDocumento throw without one. Seldom-used
 * members live in a block made on the first non-const access, while const reads do without it.
 * Copiar brings all of these together, and the order of its steps matters.
 */
#include "business/lines/linea_almacen.h"

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/proveedor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"

namespace {

using L = TLineaAlmacen;
using D = TDatosLineaAlmacen;

// Reader for columns whose stored value the line does not take from the row, such as the
// document's key, which ValorClave gets from the document itself.
void Nada(L&, const TValorCampo&) {}

// A value read from the line's row into its article (`campo` of the article),
// asking for the article to change it only where it differs: the lines of a
// page share an article until one changes it.
template <class T>
bool Igual(const T& a, const T& b) {
  // With ==, a stored -0 would pass for 0 and not reach the article, and a NaN would differ from
  // itself and change the article at each read.
  if constexpr (std::is_same_v<T, double>)
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);  // -0 and NaN as stored
  else
    return a == b;
}
// The comparison goes through the const GetArticulo, and the non-const one is called just for a
// difference, since that call is what asks for the article to change. `campo` runs on a const and
// on a non-const article, which is why the callers pass generic lambdas.
template <class Campo, class T>
void PonerEnArticulo(TLineaVenta& l, Campo campo, const T& valor) {
  if (!Igual<T>(campo(std::as_const(l).GetArticulo()), valor)) campo(l.GetArticulo()) = valor;
}

// A rate read into the line and into its article's sale VAT type, where it has one.
auto LeerTipoIva(double D::*linea, double TDatosIva::*iva) {
  return [linea, iva](L& l, const TValorCampo& v) {
    // The line takes the rate first, and the article's type is then compared with it. A row with
    // 21 over a type holding 10 leaves 21 in both; a type already at 21 is not touched, and an
    // article without one leaves the rate on the line alone.
    l.Datos().*linea = DobleDeValor(v);
    const TIva* tipo = std::as_const(l).GetArticulo().GetIva();
    if (tipo != nullptr && !Igual(tipo->Datos().*iva, l.Datos().*linea)) l.GetArticulo().GetIva()->Datos().*iva = l.Datos().*linea;
  };
}

}  // namespace

// Declared over TLineaVenta, not TLineaAlmacen, so the fragment can be included for sale lines
// that are not warehouse lines. Reading puts codes into the article's existing objects, so a code
// changes without the rest of that object being read.
const TRegistro<TLineaVenta>& TLineaAlmacen::ColumnasArticulo() {
  using T = TTipoColumna;
  using J = TTipoValorJSON;
  using V = TLineaVenta;
  static const auto f =
      TRegistro<V>::Fragmento()
          // Codes only: the article, its classification and the warehouse are not loaded.
          .Propia("ARTICULO_", T::Texto,
                  [](V& l, const TValorCampo& v) {
                    PonerEnArticulo(l, [](auto& a) -> auto& { return a.Datos().Articulo; }, TextoDeValor(v));
                  },
                  [](const V& l) -> TValorCampo { return l.GetArticulo().Datos().Articulo; })
          .Json("articulo_", J::Texto)
          .Propia("MAGNITUD_", T::Texto,
                  [](V& l, const TValorCampo& v) {
                    PonerEnArticulo(l, [](auto& a) -> auto& { return a.GetMagnitud()->Datos().Magnitud; }, TextoDeValor(v));
                  },
                  [](const V& l) -> TValorCampo { return l.GetArticulo().GetMagnitud()->Datos().Magnitud; })
          // Written: the VAT type of the line's side (a purchase line's purchase VAT;
          // 0 for an article without a sale VAT type); read: the sale VAT type, on
          // both sides.
          .Propia("IVA_", T::Entero,
                  [](V& l, const TValorCampo& v) {
                    // Without a sale VAT type there is nowhere to keep the code, so the one read
                    // is dropped.
                    if (std::as_const(l).GetArticulo().GetIva() != nullptr)
                      PonerEnArticulo(l, [](auto& a) -> auto& { return a.GetIva()->Datos().Iva; },
                                      static_cast<std::int32_t>(EnteroDeValor(v)));
                  },
                  [](const V& l) -> TValorCampo {
                    const TArticulo& a = l.GetArticulo();
                    // The fragment sees just a TLineaVenta, so the side has to be found by a cast:
                    // a line that is not a warehouse line fails it and takes the sale VAT code
                    // below, as a warehouse sale does.
                    const auto* almacen = dynamic_cast<const TLineaAlmacen*>(&l);
                    if (almacen != nullptr && almacen->EsCompra()) return std::int64_t{a.GetIvaCompra().Datos().Iva};
                    return std::int64_t{a.GetIva() != nullptr ? a.GetIva()->Datos().Iva : 0};
                  })
          .Json("iva_", J::EnteroTexto)
          .Propia("SUBFAMILIA_", T::Texto,
                  [](V& l, const TValorCampo& v) {
                    PonerEnArticulo(l, [](auto& a) -> auto& { return a.GetSubFamilia()->Datos().SubFamilia; },
                                    TextoDeValor(v));
                  },
                  [](const V& l) -> TValorCampo { return l.GetArticulo().GetSubFamilia()->Datos().SubFamilia; })
          .Propia("FAMILIA_", T::Texto,
                  [](V& l, const TValorCampo& v) {
                    PonerEnArticulo(l, [](auto& a) -> auto& { return a.GetFamilia()->Datos().Familia; }, TextoDeValor(v));
                  },
                  [](const V& l) -> TValorCampo { return l.GetArticulo().GetFamilia()->Datos().Familia; })
          .Propia("PROVEEDOR_", T::Texto,
                  [](V& l, const TValorCampo& v) {
                    std::string codigo = TextoDeValor(v);
                    // The supplier's code is set by a method rather than through a field
                    // reference, so PonerEnArticulo cannot serve; the same test is made by hand to
                    // leave an unchanged article alone.
                    if (std::as_const(l).GetArticulo().CodigoProveedor() != codigo)
                      l.GetArticulo().SetCodigoProveedor(std::move(codigo));
                  },
                  [](const V& l) -> TValorCampo { return l.GetArticulo().CodigoProveedor(); });
  return f;
}

const TRegistro<TLineaAlmacen>& TLineaAlmacen::ColumnasTasas() {
  using T = TTipoColumna;
  static const auto f =
      TRegistro<L>::Fragmento()
          .Doble("IVA_TASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::IvaTasas))
          .Doble("IMPIVA_TASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpIvaTasas))
          .Doble("RECARGO_TASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::RecargoTasas))
          .Doble("IMPRECARGO_TASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpRecargoTasas))
          // The fee by its key alone.
          .Propia("tasa_", T::Entero,
                  [](L& l, const TValorCampo& v) {
                    // NULL removes the fee the line had. A stored 0 is not NULL and still goes to
                    // NuevaTasaLinea.
                    l.SetTasa(EsNulo(v) ? nullptr : NuevaTasaLinea(static_cast<std::int32_t>(EnteroDeValor(v))));
                  },
                  [](const L& l) {
                    return l.GetTasa() != nullptr ? TValorCampo(std::int64_t{l.GetTasa()->NumeroTasa()}) : TValorCampo();
                  })
          .Texto("descripcion_tasa", Aparte(&D::Comercial, &TDatosComercialesLinea::DescripcionTasa))
          .Doble("porcentaje_tasa", Aparte(&D::Comercial, &TDatosComercialesLinea::PorcentajeTasa))
          .Doble("importe_tasa", Aparte(&D::Comercial, &TDatosComercialesLinea::ImporteTasa));
  return f;
}

// The numbers follow the order of the key columns in Declaracion: 0 is NUMERO_, 1 is SERIE_, and
// whatever else is TIPO_. ClaveDe lists the same three the other way round, so the two orders must
// not be mixed. A line without a document gives NULL.
TValorCampo TLineaAlmacen::ValorClave(const TDocumentoAlmacenLinea* documento, int columna) {
  if (documento == nullptr) return {};
  switch (columna) {
    case 0: return std::int64_t{documento->ClaveNumero()};
    case 1: return std::int64_t{documento->ClaveSerie()};
    default: return std::int64_t{documento->ClaveTipo()};
  }
}

// Built on the first call and shared afterwards, so its lambdas take the line as an argument and
// hold no state of one. Calls such as Solo, Json or SoloEscritura qualify the column or child set
// they follow; a column moved without them changes its side or its use.
const TRegistro<TLineaAlmacen>& TLineaAlmacen::Declaracion() {
  constexpr TLado V = TLado::Venta;
  constexpr TLado C = TLado::Compra;
  using T = TTipoColumna;
  using J = TTipoValorJSON;
  static const auto d =
      TRegistro<L>({.nombre = "Línea de almacén"}, {{V, "LINEASALIDA"}, {C, "LINEAENTRADA"}})
          // The document's key, as the document's lines carry it to the clients.
          .Propia("NUMERO_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Documento(), 0); }).EsClave()
          .Json("documento_", J::EnteroTexto)
          .Propia("SERIE_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Documento(), 1); }).EsClave()
          .Json("serie_", J::EnteroTexto)
          .Propia("TIPO_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Documento(), 2); }).EsClave()
          .Json("tipo_", J::EnteroTexto)
          .Incluir(ColumnasArticulo())
          .Propia("ALMACEN_", T::Texto,
                  [](L& l, const TValorCampo& v) { l.CodigoAlmacen() = TextoDeValor(v); },
                  [](const L& l) -> TValorCampo { return l.CodigoAlmacen(); })
          .Texto("COMENTARIO", &D::Comentario).Json("observaciones", J::Texto)
          .Texto("CONCEPTO", &D::Concepto).Json("concepto", J::Texto)
          .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", J::Decimal)
          .Doble("CANT_SERVIDA", &D::CantServida)
          .Doble("CANT_PEDIDA", &D::CantPedida)
          .Doble("PRECIO", &D::Precio).Json("precio", J::Decimal)
          .Doble("DTO", &D::Dto).Json("por_dto", J::Decimal).Porcentaje()
          .Doble("IMPDTO", &D::ImpDto).Json("imp_dto", J::Decimal)
          .Doble("IMPORTEDTO", &D::ImporteDto)
          .Doble("DTO2", Aparte(&D::Comercial, &TDatosComercialesLinea::Dto2))
          .Doble("IMPDTO2", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpDto2))
          .Doble("DTO3", Aparte(&D::Comercial, &TDatosComercialesLinea::Dto3))
          .Doble("IMPDTO3", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpDto3))
          .Doble("DTO4", Aparte(&D::Comercial, &TDatosComercialesLinea::Dto4))
          .Doble("IMPDTO4", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpDto4))
          .Doble("PORCOMI", &D::PorComision).Solo(V)
          // Recomputed at every write; the hooks keep it on the line.
          .Propia("IMPCOMI", T::Doble, [](L& l, const TValorCampo& v) { l.Datos().Comision = DobleDeValor(v); },
                  [](const L& l) -> TValorCampo { return l.ComisionCalculada(); })
          .Solo(V)
          // Labour data and the offer are read by Consultar itself.
          .Propia("es_mano_obra", T::Texto, Nada,
                  [](const L& l) { return l.Datos().Comercial->EsManoObra ? TValorCampo(std::string("S")) : TValorCampo(); })
          .Solo(V).SoloEscritura()
          .Propia("vendedor_", T::Texto, Nada,
                  [](const L& l) {
                    const TDatosComercialesLinea& c = *l.Datos().Comercial;
                    // The seller goes out just for a labour line; on other lines the column gets
                    // NULL even when a code is held.
                    return c.EsManoObra ? TValorCampo(c.VendedorManoObra) : TValorCampo();
                  })
          .Solo(V).SoloEscritura()
          .Propia("oferta_", T::Entero, Nada,
                  [](const L& l) {
                    return l.GetOferta() != nullptr ? TValorCampo(std::int64_t{l.GetOferta()->NumeroOferta()})
                                                    : TValorCampo();
                  })
          .Solo(V).SoloEscritura()
          .Entero("TFIDE_PUNTOS_CANJEADOS", Aparte(&D::TPV, &TDatosTPVLinea::TfidePuntosCanjeados)).Solo(V)
          .Propia("PRECIOCOSTE", T::Doble,
                  [](L& l, const TValorCampo& v) {
                    // The cost price belongs to the article, not to the line's data, so a row
                    // whose cost differs makes the line ask for an article it can change.
                    PonerEnArticulo(l, [](auto& a) -> auto& { return a.Datos().PrecioCoste; }, DobleDeValor(v));
                  },
                  [](const L& l) -> TValorCampo { return l.GetArticulo().Datos().PrecioCoste; })
          .Doble("BASE", &D::Base).Json("base", J::Decimal)
          // The line's rates, read into the sale VAT type too.
          .Propia("IVA", T::Doble, LeerTipoIva(&D::Iva, &TDatosIva::PorIva), [](const L& l) -> TValorCampo { return l.Datos().Iva; })
          .Json("por_iva", J::Decimal).Porcentaje()
          .Doble("IMPORTEIVA", &D::ImporteIva).Json("imp_iva", J::Decimal)
          .Propia("RECARGO", T::Doble, LeerTipoIva(&D::Recargo, &TDatosIva::PorRec),
                  [](const L& l) -> TValorCampo { return l.Datos().Recargo; })
          .Json("por_rec", J::Decimal).Porcentaje()
          .Doble("IMPORTERECARGO", &D::ImporteRecargo).Json("imp_rec", J::Decimal)
          .Doble("IMPORTETOTAL", &D::ImporteTotal).Json("total", J::Decimal)
          // The moment of the write, whatever the line holds.
          .Propia("HORA", T::FechaHora, [](L& l, const TValorCampo& v) { l.Datos().Hora = DobleDeValor(v); },
                  [](const L&) -> TValorCampo { return RelojActual().Now(); })
          // An update writes the served state recomputed, an insert the line's.
          .Propia("SERVIDO", T::Entero, [](L& l, const TValorCampo& v) { l.Datos().Servido = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const L& l) -> TValorCampo { return std::int64_t{l.ServidoCalculado()}; })
          .AlInsertar([](const L& l) -> TValorCampo { return std::int64_t{l.Datos().Servido}; })
          .Entero("PEDIDO", &D::Pedido)
          .ClaveEntera("NUM_LIN", &D::NumLin).Json("num_linea_", J::EnteroTexto)
          .Entero("COMPRADO", Aparte(&D::Comercial, &TDatosComercialesLinea::Comprado))
          .Doble("PORRETENCION", Aparte(&D::Comercial, &TDatosComercialesLinea::PorRetencion))
          .Doble("IMPRETENCION", Aparte(&D::Comercial, &TDatosComercialesLinea::ImpRetencion))
          .Doble("IMPORTETASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::ImporteTasas)).Json("imp_tasas", J::Decimal)
          // A NULL bar code leaves the line's.
          .Propia("CODBARRAS", T::Texto,
                  [](L& l, const TValorCampo& v) {
                    if (!EsNulo(v)) l.Datos().Comercial.Poner(&TDatosComercialesLinea::CodBarrasAlmacen, TextoDeValor(v));
                  },
                  [](const L& l) { return TextoONulo(l.Datos().Comercial->CodBarrasAlmacen); })
          .Doble("CAJAS", &D::Cajas)
          .Incluir(ColumnasTasas())
          .Texto("RETO_TIPOPER", Aparte(&D::Comercial, &TDatosComercialesLinea::RetoTipoper))
          .Propia("FACTOR", T::Doble, Nada, [](const L& l) -> TValorCampo { return l.FactorLado(); })
          .Como(V, "FACTORV").Como(C, "FACTORC").SoloEscritura()
          .Entero("BULTOSLIN", &D::BultosLin).SoloEscritura().Json("bultos", J::EnteroTexto)
          // An update writes a known picture on its own (TrasModificar).
          .Propia("LSIMG", T::Blob, Nada, [](const L& l) { return TextoONulo(l.GetImagenBytes()); })
          .SoloEscritura().SoloInsertar()
          .Texto("TARIFA", Aparte(&D::Comercial, &TDatosComercialesLinea::Tarifa)).Solo(V).Json("tarifa_", J::Texto)
          .Propia("TEXTO_AMP", T::Texto,
                  [](L& l, const TValorCampo& v) { l.TextoAmpliado() = SplitLinesText(TextoDeValor(v)); },
                  [](const L& l) { return TextoONulo(JoinLinesText(l.TextoAmpliado())); })
          .Doble("RAPEL_GENERADO", Aparte(&D::TPV, &TDatosTPVLinea::RapelGenerado)).Solo(V).SoloLectura()
          .Entero("RAPEL_CODIGO", Aparte(&D::TPV, &TDatosTPVLinea::RapelCodigo)).Solo(V).SoloLectura()
          // The rows the line holds, by its side.
          .Hijas(&L::Valores)
          .Hijas(&L::Intrastat, {}, "ES = 'S'").Solo(V)
          .Hijas(&L::Intrastat, {}, "ES = 'E'").Solo(C)
          .Hijas(&L::FilasFACe).Solo(V)
          // The reference rows by which the line points to others, and those that
          // point to it from either side.
          .Vinculadas("REFERENCIASSALIDA", {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN"}).Como(C, "REFERENCIASENTRADA")
          .Vinculadas("REFERENCIASSALIDA", {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF"}, "ES_REF = 'S'").Solo(V)
          .Vinculadas("REFERENCIASENTRADA", {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF"}, "ES_REF = 'S'").Solo(V)
          .Vinculadas("REFERENCIASSALIDA", {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF"}, "ES_REF = 'E'").Solo(C)
          .Vinculadas("REFERENCIASENTRADA", {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF"}, "ES_REF = 'E'").Solo(C);
  return d;
}

TLineaAlmacen::TLineaAlmacen() : TLineaAlmacen(std::make_unique<TDatosLineaAlmacen>()) {}

// The base receives the data object, so the sale line's fields and the warehouse's are parts of
// one TDatosLineaAlmacen, which extends TDatosLineaVenta. Copiar relies on this when it puts back
// just the sale part.
TLineaAlmacen::TLineaAlmacen(std::unique_ptr<TDatosLineaAlmacen> datos) : TLineaVenta(std::move(datos)) {}

// What few lines need, kept behind one pointer so that a plain line does not carry these lists and
// sets.
struct TLineaAlmacen::TAnexos {
  std::string imagen;
  std::vector<std::string> textoAmpliado;
  TListaPropia<TLineaAlmacen> referencias;
  TConjuntoDetalle<TValorLinea> valores;
  TConjuntoDetalle<TIntrastatLinea> intrastat;
  TConjuntoDetalle<TFACeLinea> filasFACe;
};

// Makes the block when it is not there yet, so a non-const accessor allocates even if the caller
// just looks. Code that only asks should go through a const line or test FAnexos, as Copiar and
// IntrastatCargado do.
TLineaAlmacen::TAnexos& TLineaAlmacen::Anexos() {
  if (!FAnexos) FAnexos = std::make_unique<TAnexos>();
  return *FAnexos;
}

const std::string& TLineaAlmacen::GetImagenBytes() const {
  // The result is a reference, so a line without the block needs an empty string that outlives the
  // call; the const accessors below do the same with their empty lists.
  static const std::string ninguna;
  return FAnexos ? FAnexos->imagen : ninguna;
}

std::vector<std::string>& TLineaAlmacen::TextoAmpliado() { return Anexos().textoAmpliado; }

const std::vector<std::string>& TLineaAlmacen::TextoAmpliado() const {
  static const std::vector<std::string> ninguno;
  return FAnexos ? FAnexos->textoAmpliado : ninguno;
}

TListaPropia<TLineaAlmacen>& TLineaAlmacen::Referencias() { return Anexos().referencias; }

const TListaPropia<TLineaAlmacen>& TLineaAlmacen::Referencias() const {
  static const TListaPropia<TLineaAlmacen> ninguna;
  return FAnexos ? FAnexos->referencias : ninguna;
}

TConjuntoDetalle<TValorLinea>& TLineaAlmacen::Valores() { return Anexos().valores; }
TConjuntoDetalle<TIntrastatLinea>& TLineaAlmacen::Intrastat() { return Anexos().intrastat; }
TConjuntoDetalle<TFACeLinea>& TLineaAlmacen::FilasFACe() { return Anexos().filasFACe; }

// True when the line is marked as having no intrastat row or when its set has been loaded: "none"
// counts as a known answer. FAnexos is tested directly, so asking does not create the block.
bool TLineaAlmacen::IntrastatCargado() const {
  return FIntrastatSinFila || (FAnexos && FAnexos->intrastat.GetCargado());
}

std::string& TLineaAlmacen::CodigoDe(TAlmacen& almacen) { return almacen.Datos().Almacen; }

TAlmacen& TLineaAlmacen::GetAlmacen() const { return FAlmacen.Get(); }

TLineaAlmacen::~TLineaAlmacen() { LimpiarReferencias(); }

// The sales pointer is looked at first, here and in Lado, so the two agree on the side. Without
// either document this gives nullptr, where Lado throws.
TDocumentoAlmacenLinea* TLineaAlmacen::Documento() const {
  if (FSalidaAlmacen != nullptr) return FSalidaAlmacen;
  return FEntradaAlmacen;
}

TLado TLineaAlmacen::Lado() const {
  if (FSalidaAlmacen != nullptr) return TLado::Venta;
  if (FEntradaAlmacen != nullptr) return TLado::Compra;
  throw std::runtime_error("La línea no tiene documento");
}

void TLineaAlmacen::SetTasa(std::unique_ptr<TTasaLinea> tasa) { FTasa = std::move(tasa); }

// Marks the picture as known even when `bytes` is empty, which tells a picture set to nothing from
// one that was not set.
void TLineaAlmacen::SetImagen(std::string bytes) {
  Anexos().imagen = std::move(bytes);
  FImagenConocida = true;
}

// Builds the picture from the held bytes at each call, so a caller that needs it more than once
// should keep the result.
TPicture TLineaAlmacen::GetImagen() const { return PictureFromStream(GetImagenBytes()); }

bool TLineaAlmacen::CrearDocumento(TLado lado, std::int32_t tipo, std::int32_t serie, std::int32_t numero) {
  // Both pointers are cleared first: one may point to the owned document that the next assignment
  // destroys, and a pointer left on the other side would give the line two sides. If no document
  // is made, the line ends without one and the result is false.
  FSalidaAlmacen = FEntradaAlmacen = nullptr;
  FDocumentoPropio = NuevoDocumentoAlmacen(lado, tipo, serie, numero);
  (lado == TLado::Venta ? FSalidaAlmacen : FEntradaAlmacen) = FDocumentoPropio.get();
  return FDocumentoPropio != nullptr;
}

// Copies the source into this line: the sale part through the base, then warehouse, document, long
// text, data, fee, related lines and picture. The document pointers go early because the steps on
// states and related lines ask this line for its document and side. The value, intrastat and FACe
// row sets are not copied here, since they are filled just before being written. Copying a line
// onto itself does nothing.
TLineaAlmacen& TLineaAlmacen::Copiar(const TLineaAlmacen& origen) {
  if (&origen == this) return *this;
  TLineaVenta::Copiar(origen);
  FAlmacen.Copiar(origen.FAlmacen);
  // The copy points to the source's document without owning it, so that document must outlive the
  // copy or be replaced by CrearDocumento. The copy's own former document is released after the
  // pointers have left it.
  FSalidaAlmacen = origen.FSalidaAlmacen;
  FEntradaAlmacen = origen.FEntradaAlmacen;
  FDocumentoPropio.reset();
  // The block is made just when the source has text to hold. When this line already has one, the
  // assignment runs even for an empty source, or the old text would stay: a line with two text
  // lines copied from one with none must end with none.
  if (FAnexos || !origen.TextoAmpliado().empty()) TextoAmpliado() = origen.TextoAmpliado();
  LimpiarReferencias();

  // The warehouse values, but those the line keeps of its own; the sale line's
  // part stays as TLineaVenta::Copiar left it.
  TDatosLineaAlmacen& d = Datos();
  // A copy by value, taken before the whole assignment below overwrites `d`. Since that assignment
  // takes everything and the kept fields are then put back, a field added to TDatosLineaAlmacen is
  // copied from the source unless it is restored here too.
  const TDatosLineaAlmacen propios = d;
  d = origen.Datos();
  // Assigning through the base reference replaces just the TDatosLineaVenta part of `d`; the
  // warehouse fields taken from the source stay.
  static_cast<TDatosLineaVenta&>(d) = static_cast<const TDatosLineaVenta&>(propios);
  d.CantServida = propios.CantServida;
  d.CantPedida = propios.CantPedida;
  // Comercial came whole from the source, so its kept fields, this one and the two labour ones
  // below, are put back one by one.
  d.Comercial.Poner(&TDatosComercialesLinea::CantComprada, propios.Comercial->CantComprada);
  d.PorMargen = propios.PorMargen;
  d.ImpMargen = propios.ImpMargen;
  d.Comercial.Poner(&TDatosComercialesLinea::EsManoObra, propios.Comercial->EsManoObra);
  d.Comercial.Poner(&TDatosComercialesLinea::VendedorManoObra, propios.Comercial->VendedorManoObra);
  d.Servido = propios.Servido;
  d.Pedido = propios.Pedido;
  // Served and ordered states come from an order and a quote.
  if (const TDocumentoAlmacenLinea* documento = Documento()) {
    // The document here is already the source's. With Servido 0 on this line and 2 on the source,
    // an order ends with 2, while a quote or a line without a document keeps 0; Pedido follows the
    // same rule for a quote.
    if (documento->EsPedido()) d.Servido = origen.Datos().Servido;
    if (documento->EsPresupuesto()) d.Pedido = origen.Datos().Pedido;
  }

  // The line owns its fee, so the copy gets an object of its own; a source without a fee clears
  // the one this line had.
  FTasa = origen.FTasa ? origen.FTasa->CopiaParaLinea() : nullptr;
  // The related lines of this line's side, each with a new document of its kind.
  if (Documento() != nullptr) {
    const bool venta = EsVenta();
    for (const auto& r : origen.Referencias()) {
      const TLineaAlmacen& ref = *r;
      // A related line whose document is on the other side has no pointer here and is skipped: a
      // sale keeps its sales references, a purchase its purchase ones.
      const TDocumentoAlmacenLinea* suyo = venta ? ref.FSalidaAlmacen : ref.FEntradaAlmacen;
      if (suyo == nullptr) continue;
      auto nueva = std::make_unique<TLineaAlmacen>();
      // This goes down through the related line's own references as well, so they must not lead
      // back to a line being copied.
      nueva->Copiar(ref);
      // Has to follow Copiar, which leaves the new line pointing to the related line's document
      // and drops the owned one. Made here with the same type, series and number, the document
      // belongs to the new line and does not depend on the source's life.
      nueva->CrearDocumento(venta ? TLado::Venta : TLado::Compra, suyo->ClaveTipo(), suyo->ClaveSerie(),
                            suyo->ClaveNumero());
      // Copiar's own steps do not carry the letter, so it is set by hand before the list takes
      // ownership of the line.
      nueva->FLetraReferencia = ref.FLetraReferencia;
      Referencias().Agregar(std::move(nueva));
    }
  }
  // The bytes are set directly rather than by SetImagen, which would mark the picture as known
  // even when the source's is not; the mark is copied on its own next. The test on the block works
  // as for the long text.
  if (FAnexos || !origen.GetImagenBytes().empty()) Anexos().imagen = origen.GetImagenBytes();
  FImagenConocida = origen.FImagenConocida;
  return *this;
}

// Type, series and number in this order, which must match the columns of kClaveDocumento in
// DetalleLinea. A document of type 1, series 2 and number 35 gives {1, 2, 35}; swapped values
// would still be integers and would address another document's lines.
TClaveDetalle TLineaAlmacen::ClaveDe(const TDocumentoAlmacenLinea& documento) {
  return {TValorSQL::Entero(documento.ClaveTipo()), TValorSQL::Entero(documento.ClaveSerie()),
          TValorSQL::Entero(documento.ClaveNumero())};
}

TClaveDetalle TLineaAlmacen::ClaveDocumento() const {
  // Called for its exception, the result being unused: a line without a document stops here,
  // before the null pointer is dereferenced below.
  Lado();
  return ClaveDe(*Documento());
}

// The detail is put together once, on the first call, and shared with its cache by later calls. It
// keeps a pointer to Declaracion's result, which stays valid because that is a static too.
const TDetalle& TLineaAlmacen::DetalleLinea() {
  static const TDetalle d = [] {
    TDetalle detalle;
    detalle.propietario = kClaveDocumento;
    detalle.posicion = kPosicion;
    detalle.item = &Declaracion();
    detalle.cache = declaracion_detail::NuevaCacheDetalle();
    return detalle;
  }();
  return d;
}
