/*
 * Ties a sales tariff row to the objects it owns. The declaration moves codes between the columns
 * and the article, family, subfamily and VAT objects, and TrasLeer then completes the VAT type
 * from the same row. The breakdown takes two steps: reading only notes its number, and
 * SeleccionarDesglose later makes it the article's selection, which is what a write stores.
 */
#include "business/pricing/fila_tarifa_venta.h"

#include <cmath>

#include "business/catalogue/desglose.h"
#include "platform/rtl/clock.h"

namespace {

using T = TFilaTarifaVenta;

TValorCampo Codigo(const std::string& codigo) { return declaracion_detail::TextoAValor(codigo, TTipoColumna::Codigo); }

}  // namespace

const TRegistro<T>& T::Declaracion() {
  using D = TDatosFilaTarifaVenta;
  static const auto d =
      TRegistro<T>({.nombre = "Línea tarifa venta"}, "TARIFASVENTA")
          .ClaveEntera("TARIFA_", &D::Tarifa)
          .ClaveEntera("NUMLIN_", &D::NumLin)
          .Propia("ARTICULO_", TTipoColumna::Codigo,
                  [](T& f, const TValorCampo& v) { f.FArticulo.Datos().Articulo = TextoDeValor(v); },
                  [](const T& f) { return Codigo(f.FArticulo.Datos().Articulo); })
          .Propia("FAMILIA_", TTipoColumna::Codigo,
                  [](T& f, const TValorCampo& v) { f.FFamilia.Datos().Familia = TextoDeValor(v); },
                  [](const T& f) { return Codigo(f.FFamilia.Datos().Familia); })
          .Propia("SUBFAMILIA_", TTipoColumna::Codigo,
                  [](T& f, const TValorCampo& v) { f.FSubFamilia.Datos().SubFamilia = TextoDeValor(v); },
                  [](const T& f) { return Codigo(f.FSubFamilia.Datos().SubFamilia); })
          .Propia("DESGLOSE_", TTipoColumna::Entero,
                  [](T& f, const TValorCampo& v) { f.FDesgloseLeido = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const T& f) {
                    // The write follows the article's selection and not FDesgloseLeido, so
                    // SeleccionarDesglose has to come between reading a row and writing it back if
                    // the stored number is to be kept.
                    return TValorCampo(std::int64_t{f.FArticulo.GetDesgloses().GetCodigoSeleccionado()});
                  })
          .Doble("PTV", &D::Ptv)
          .Doble("DTO", &D::Dto)
          .Doble("IMPDTO", &D::ImpDto)
          .Fecha("FECHAALTA", &D::FechaAlta)
          .Fecha("FECHAINICIAL", &D::FechaInicial)
          .Fecha("FECHAFINAL", &D::FechaFinal)
          .FlagSN("PERIODOACTIVO", &D::PeriodoActivo)
          .Texto("CONCEPTO", &D::Concepto)
          .Propia("IVA_", TTipoColumna::CodigoEntero,
                  [](T& f, const TValorCampo& v) { f.FIva.Datos().Iva = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const T& f) {
                    return declaracion_detail::EnteroAValor(f.FIva.Datos().Iva, TTipoColumna::CodigoEntero);
                  });
  return d;
}

// The subfamily gets a family object apart from FFamilia, so that its parent family is never mixed
// up with the FAMILIA_ code of the row.
T::TFilaTarifaVenta() {
  FObjetosArticulo.Adjuntar(FArticulo);
  FSubFamilia.SetFamilia(&FFamiliaSubFamilia);
}

T::~TFilaTarifaVenta() = default;

int T::Insertar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  sql.Close();
  sql.SQL().SetText(Declaracion().SqlInsertar());
  Declaracion().Enlazar(*this, sql);
  // Must follow Enlazar, which binds the row's own date. Only the parameter changes: FechaAlta in
  // the object stays 0 after the insert.
  if (std::trunc(Datos().FechaAlta) == 0) sql.ParamByName("FECHAALTA").SetAsDate(RelojActual().Now());
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

void T::TrasLeer(TIBCustomStatement& dataset) {
  if (dataset.FindField("ITIVA_") != nullptr) {
    FIva.Datos().Iva = dataset.FieldByName("ITIVA_").AsInteger();
    FIva.Datos().PorIva = dataset.FieldByName("ITIVA").AsDouble();
    FIva.Datos().PorRec = dataset.FieldByName("ITREC").AsDouble();
  } else if (dataset.FieldByName("IVA_").IsNull()) {
    // Without this the rates of a row read earlier would remain in the object.
    FIva.Limpiar();
  } else {
    FIva.LeerDeDataSet(dataset);
  }
}

// With 7 read and no 7 in the set, a breakdown holding just that number is added first, so that
// there is one to select. A number of 0 or less adds nothing.
void T::SeleccionarDesglose() {
  TConjuntoDesgloses& desgloses = FArticulo.GetDesgloses();
  if (FDesgloseLeido > 0 && desgloses.BuscarPorCodigo(FDesgloseLeido) < 0) {
    auto desglose = std::make_unique<TDesglose>();
    desglose->Datos().Desglose = FDesgloseLeido;
    desgloses.Agregar(std::move(desglose));
  }
  desgloses.Seleccionar(FDesgloseLeido);
}

void T::CargarDesglose() {
  // Emptying the set first leaves at most one breakdown in it, the stored one.
  FArticulo.GetDesgloses().Limpiar();
  SeleccionarDesglose();
}

void T::CopiarObjetos(const T& origen) {
  if (&origen == this) return;
  FArticulo.Copiar(origen.FArticulo);
  // The selection is set after the article has been copied, from the code selected in the source.
  FArticulo.GetDesgloses().Seleccionar(origen.FArticulo.GetDesgloses().GetCodigoSeleccionado());
  FFamilia.Copiar(origen.FFamilia);
  FSubFamilia.Copiar(origen.FSubFamilia);
  FIva.Copiar(origen.FIva);
  FDesgloseLeido = origen.FDesgloseLeido;
}

void T::TrasLimpiar() {
  FArticulo.Limpiar();
  FFamilia.Limpiar();
  FSubFamilia.Limpiar();
  FIva.Limpiar();
  // Otherwise the next SeleccionarDesglose would add the breakdown of the row read before.
  FDesgloseLeido = 0;
}
