// The one declaration of the ARTICULO row: the columns in the order the insert
// names them, with how each is read and written. The unit, VAT types, font and
// fee read themselves from the same row (TArticulo::TrasLeer).
#include "business/catalogue/articulo.h"
#include "business/catalogue/columnas_precio.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/proveedor.h"
#include "business/pricing/tasa.h"
#include "platform/rtl/clock.h"

namespace {

// A stored button colour of NULL reads as this one (red 8, green 158, blue 95).
constexpr std::int32_t kColorBotonNulo = 6266376;

// Reader for columns whose value is not taken from the column itself: the object or font concerned
// reads it from the row, or the article does not keep it. The column remains in the declaration
// because it is still written.
void SinLectura(TArticulo&, const TValorCampo&) {}

// Writer for columns the article has no data for. Together with SinLectura it makes DESCRIPCION2N
// and TIPO2N pass unread and be written as NULL.
TValorCampo Nulo(const TArticulo&) { return {}; }

// The stored font style: strike-out, underline, italic, bold, none (NULL).
TValorCampo EstiloGuardado(TEstiloFuente estilo) {
  // Must stay the exact inverse of EstiloLeido in the loading code. Bold is a real 0 here, so it
  // must not be confused with the NULL that stands for no style.
  switch (estilo) {
    case TEstiloFuente::Tachado: return std::int64_t{3};
    case TEstiloFuente::Subrayado: return std::int64_t{2};
    case TEstiloFuente::Cursiva: return std::int64_t{1};
    case TEstiloFuente::Negrita: return std::int64_t{0};
    case TEstiloFuente::Ninguno: break;
  }
  return {};
}

}  // namespace

// The declaration is built on the first call and the same object is returned from then on. It
// serves every article, so its readers and writers must take all they need from the article passed
// to them and keep no state of their own. A Propia column gives its reader first and its writer
// second; they need not touch the same member, as FAMILIA_ shows.
const TRegistro<TArticulo>& TArticulo::Declaracion() {
  using D = TDatosArticulo;
  using A = TArticulo;
  using C = TTipoColumna;
  // Values of the fee columns only exist with a fee.
  const auto conTasa = [](const A& a, TValorCampo v) { return a.FTasa ? v : TValorCampo(); };
  // Stores zero as NULL, and works together with conTasa. With a fee, a PorTasa of 5 is written as
  // 5 and one of 0 as NULL; without a fee both are NULL.
  const auto dobleNoCero = [](double v) { return v != 0 ? TValorCampo(v) : TValorCampo(); };
  // This outer lambda runs at once, so capturing by reference is fine. The fee writers inside it
  // capture by copy because they are kept in the static declaration and called long after conTasa
  // and dobleNoCero have gone out of scope.
  static const auto d = [&] {
    TRegistro<A> r({.nombre = "Artículo", .codigoEntidad = "ARTIC", .longitudCodigo = 14}, "ARTICULO");
    // Columns joined to another object write that object's code and not a copy held in Datos().
    // Changing the unit, VAT type or fee of an article is therefore done through the object.
    r.Clave("ARTICULO_", &D::Articulo)
        .Propia("MAGNITUD_", C::Codigo, SinLectura,
                [](const A& a) {
                  // An article without a unit writes the empty code, passed through AValor as a
                  // Codigo like any other.
                  return declaracion_detail::AValor(a.FMagnitud ? a.FMagnitud->Datos().Magnitud : std::string(),
                                                    C::Codigo);
                })
        .Propia("IVA_", C::CodigoEntero, SinLectura,
                [](const A& a) { return declaracion_detail::AValor(a.FIva ? a.FIva->Datos().Iva : 0, C::CodigoEntero); })
        .Propia("IVACOMPRA_", C::CodigoEntero, SinLectura,
                [](const A& a) { return declaracion_detail::AValor(a.FIvaCompra.Datos().Iva, C::CodigoEntero); })
        .Propia("SUBFAMILIA_", C::Codigo,
                [](A& a, const TValorCampo& v) {
                  // The reader fills an existing subfamily but never creates one; without the
                  // object the row's code is dropped.
                  if (a.FSubFamilia) a.FSubFamilia->Datos().SubFamilia = TextoDeValor(v);
                },
                [](const A& a) {
                  return declaracion_detail::AValor(a.FSubFamilia ? a.FSubFamilia->Datos().SubFamilia : std::string(),
                                                    C::Codigo);
                })
        .Propia("FAMILIA_", C::Codigo,
                [](A& a, const TValorCampo& v) {
                  // Without a family object the code is ignored altogether, and a family held by
                  // the subfamily is not updated either.
                  if (a.FFamilia == nullptr) return;
                  a.FFamilia->Datos().Familia = TextoDeValor(v);
                  // From here the subfamily is brought into line, since the writer of this column
                  // takes the code from it. If it has no family it gets the article's object; if
                  // it has one, only the code is copied, so its other data and its identity
                  // remain. When both already share one object the copy changes nothing.
                  if (a.FSubFamilia == nullptr) return;
                  // The subfamily shares the article's family unless it has its own.
                  if (a.FSubFamilia->GetFamilia() == nullptr)
                    a.FSubFamilia->SetFamilia(a.FFamilia);
                  else
                    a.FSubFamilia->GetFamilia()->Datos().Familia = a.FFamilia->Datos().Familia;
                },
                // The subfamily's own family, not the article's.
                [](const A& a) {
                  // An article with no subfamily, or whose subfamily has no family, writes an
                  // empty code here. A new family set on the article alone reaches the table only
                  // if the subfamily shares that object.
                  const TFamilia* f = a.FSubFamilia ? a.FSubFamilia->GetFamilia() : nullptr;
                  return declaracion_detail::AValor(f ? f->Datos().Familia : std::string(), C::Codigo);
                })
        .Texto("NOMBRE", &D::Nombre).EsDescripcion()
        .Texto("ARTALIAS", &D::ArtAlias).Opcional()
        // An unset creation date is stored as the moment of the write.
        .Propia("FECHAALTA", C::FechaHora, [](A& a, const TValorCampo& v) { a.Datos().FechaAlta = DobleDeValor(v); },
                [](const A& a) { return TValorCampo(a.Datos().FechaAlta != 0 ? a.Datos().FechaAlta : RelojActual().Now()); })
        .Fecha("FECHABAJA", &D::FechaBaja);
    // The helper adds its price columns at this point of the chain and returns the record to go on
    // with. Moving the call would move those columns in the insert.
    DeclararTarifas(r)
        .Doble("PTP", &D::Ptp)
        .Doble("PRECIOCOSTE", &D::PrecioCoste)
        .Doble("PUNTOVERDE", &D::PuntoVerde)
        .FlagNoCero("MARGENFIJO", &D::MargenFijo);
    // Same pattern as the price columns: the margins take their place between MARGENFIJO and
    // FACTOR.
    DeclararMargenes(r)
        .Doble("FACTOR", &D::Factor)
        .Doble("FACTORCOMPRA", &D::FactorCompra)
        .Propia("DESCRIPCION2N", C::Texto, SinLectura, Nulo).Opcional()
        .Propia("TIPO2N", C::Texto, SinLectura, Nulo).Opcional()
        .Texto("TEXTO", &D::Texto)
        .Texto("CTACONVEN", &D::CtaConVen)
        .Texto("CTACONCOM", &D::CtaConCom)
        .Propia("ULTPROVEEDOR", C::Texto,
                [](A& a, const TValorCampo& v) { a.SetCodigoProveedor(TextoDeValor(v)); },
                [](const A& a) { return TValorCampo(a.CodigoProveedor()); })
        .Texto("REFPROVEEDOR", &D::RefProveedor)
        .Codigo("GRUPO_", &D::Grupo)
        .Entero("POSICION", &D::Posicion)
        .Entero("POSICIONGAMV", &D::PosicionGAMV).Opcional()
        .Texto("IMAGEN", &D::Imagen)
        // Written with the usual supplier's code; read from ULTPROVEEDOR.
        .Propia("PROVEEDOR_", C::Texto, SinLectura,
                [](const A& a) { return TValorCampo(a.CodigoProveedor()); })
        .Opcional()
        .Propia("COLORBOTON", C::Entero,
                [](A& a, const TValorCampo& v) {
                  // The NULL colour is 8 + 158 * 256 + 95 * 65536 = 6266376. The writer stores the
                  // number it finds, so an article read with NULL and then saved gets this colour
                  // in the table.
                  a.Datos().ColorBoton = EsNulo(v) ? kColorBotonNulo : static_cast<std::int32_t>(EnteroDeValor(v));
                },
                [](const A& a) { return TValorCampo(std::int64_t{a.Datos().ColorBoton}); })
        .Propia("FONTNAME", C::Texto, SinLectura, [](const A& a) { return TValorCampo(a.Datos().Fuente.Nombre); })
        .Propia("FONTCOLOR", C::Entero, SinLectura,
                [](const A& a) { return TValorCampo(std::int64_t{a.Datos().Fuente.Color}); })
        .Propia("FONTSIZE", C::Entero, SinLectura,
                [](const A& a) { return TValorCampo(std::int64_t{a.Datos().Fuente.Tamano}); })
        .Propia("FONTSTYLE", C::Entero, SinLectura, [](const A& a) { return EstiloGuardado(a.Datos().Fuente.Estilo); })
        .Propia("TASA_", C::CodigoEntero, SinLectura,
                [](const A& a) {
                  // Code 0 stands for no fee. The rate, amount and two account columns that follow
                  // are read into Datos() whether or not there is a fee, but written as NULL
                  // without one, so values left in memory after removing a fee are not stored.
                  return declaracion_detail::AValor(a.FTasa ? a.FTasa->Datos().Tasa : 0, C::CodigoEntero);
                })
        .Propia("PORTASA", C::Doble, [](A& a, const TValorCampo& v) { a.Datos().PorTasa = DobleDeValor(v); },
                [=](const A& a) { return conTasa(a, dobleNoCero(a.Datos().PorTasa)); })
        .Propia("IMPTASA", C::Doble, [](A& a, const TValorCampo& v) { a.Datos().ImpTasa = DobleDeValor(v); },
                [=](const A& a) { return conTasa(a, dobleNoCero(a.Datos().ImpTasa)); })
        .Propia("CTACONTASAVEN", C::Texto,
                [](A& a, const TValorCampo& v) { a.Datos().CtaConTasaVen = TextoDeValor(v); },
                [=](const A& a) { return conTasa(a, a.Datos().CtaConTasaVen); })
        .Propia("CTACONTASACOM", C::Texto,
                [](A& a, const TValorCampo& v) { a.Datos().CtaConTasaCom = TextoDeValor(v); },
                [=](const A& a) { return conTasa(a, a.Datos().CtaConTasaCom); })
        .Texto("TEXTOAMPLIADO", &D::TextoAmpliado)
        .Doble("PESO", &D::Peso)
        .Doble("PORTES", &D::Portes)
        .Doble("FIANZA", &D::Fianza)
        .Texto("ART_ASOCIADO_", &D::ArtAsociado)
        .FlagSN("SINCRONIZADO", &D::Sincronizado)
        .FechaHora("TIMEUPDATE", &D::TimeUpdate)
        .CodigoEntero("INTST_CN8", &D::IntstCn8)
        .Doble("DTO_COMPRA", &D::DtoCompra)
        .Doble("COSTE_BRUTO", &D::CosteBruto)
        .Doble("DTO_MATERIALREP", &D::DtoMaterialRep).Opcional()
        .Doble("LITROS", &D::Litros)
        // No limit (-1) is stored as NULL.
        .Propia("PORDTO_MAXIMO", C::Doble,
                [](A& a, const TValorCampo& v) { a.Datos().PorDtoMaximo = EsNulo(v) ? -1 : DobleDeValor(v); },
                [](const A& a) { return a.Datos().PorDtoMaximo == -1 ? TValorCampo() : a.Datos().PorDtoMaximo; })
        .Entero("ORDART", &D::OrdArt).Opcional()
        .FlagNoCero("EXTRASAUTO", &D::ExtrasAuto).Opcional()
        .FlagSN("AFECTA_STOCK", &D::AfectaStock).Opcional()
        .FlagSN("CANJEABLE", &D::Canjeable).Opcional()
        .Entero("PUNTOS_CANJE", &D::PuntosCanje).Opcional()
        .Propia("MARCA_", C::Codigo, [](A& a, const TValorCampo& v) { a.FMarca.Datos().Marca = TextoDeValor(v); },
                [](const A& a) { return declaracion_detail::AValor(a.FMarca.Datos().Marca, C::Codigo); })
        .Texto("FORMULASTOCK", &D::FormulaStock).Opcional()
        .FlagNoCero("ARTWEB", &D::ArtWeb)
        .FlagSN("ART_GASTOHOTEL", &D::ArtGastoHotel).Opcional()
        .Texto("FACTURABLE", &D::Facturable).Opcional()
        .Texto("REGISTRO_MAPA", &D::RegistroMapa).Opcional()
        .FlagSN("IMPPARALELA", &D::ImpParalela).Opcional()
        .FlagSN("DENOMCOMUN", &D::DenomComun).Opcional()
        .Entero("TIEMPOPREPARACION", &D::TiempoPreparacion).Opcional();
    // A new column has to be added to the chain above, at its place in the insert, before the
    // record is returned; afterwards callers see it only as const.
    return r;
  }();
  return d;
}
