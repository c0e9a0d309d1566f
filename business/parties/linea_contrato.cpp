/*
 * Maps a contract line to its row and manages the state and article it owns. Most columns go
 * straight to the data struct; the keys and FECHA_AUX reach the numbering kept outside it, and
 * ESTADO_ and ARTICULO_ use custom readers that build a fresh object around the code. Insert and
 * delete run the SQL that the declaration supplies.
 */
#include "business/parties/linea_contrato.h"

#include "business/catalogue/articulo.h"
#include "business/parties/articulo_propio.h"
#include "business/parties/maestros_codificados.h"
#include "platform/rtl/clock.h"

const TRegistro<TLineaContrato>& TLineaContrato::Declaracion() {
  using D = TDatosLineaContrato;
  static const auto d = [] {
    TRegistro<TLineaContrato> r({}, "CONTRATO_LINEA");
    r.ClaveEntera("CONTRATO_", [](auto& l) -> auto& { return l.Numeracion().Contrato; })
        .ClaveEntera("LINEA_", [](auto& l) -> auto& { return l.Numeracion().Linea; })
        .Propia(
            "ESTADO_", TTipoColumna::Codigo,
            [](TLineaContrato& l, const TValorCampo& v) { l.NuevoEstado(TextoDeValor(v)); },
            [](const TLineaContrato& l) {
              const TEstadoContrato* e = l.GetEstado();
              // An empty code becomes a null value here; the article column below makes only a
              // missing article null and passes an empty code on as text.
              return e != nullptr && !e->Datos().Codigo.empty() ? TValorCampo(e->Datos().Codigo) : TValorCampo();
            })
        .Propia(
            "ARTICULO_", TTipoColumna::Texto,
            [](TLineaContrato& l, const TValorCampo& v) { l.NuevoArticulo(TextoDeValor(v)); },
            [](const TLineaContrato& l) {
              const TArticulo* a = l.GetArticulo();
              return a != nullptr ? TValorCampo(a->Datos().Articulo) : TValorCampo();
            })
        .Texto("ARTICULO_DESCRIPCION", &D::ArticuloDescripcion)
        .Texto("ARTICULO_DATO1", &D::ArticuloDato1)
        .Texto("ARTICULO_DATO2", &D::ArticuloDato2)
        .Doble("CANTIDAD", &D::Cantidad)
        .Doble("PRECIO_TARIFA", &D::PrecioTarifa)
        .Doble("PRECIO_EFECTIVO", &D::PrecioEfectivo)
        .Doble("PORDTO_INICIAL", &D::PorDtoInicial)
        .Doble("PORDTO_1", &D::PorDto1)
        .Doble("PORDTO_2", &D::PorDto2)
        .Doble("PORDTO_3", &D::PorDto3)
        .Doble("PORDTO_4", &D::PorDto4)
        .FechaCero("FECHA_COMPRA", &D::FechaCompra)
        .FechaCero("FECHA_INICIO", &D::FechaInicio)
        .FechaCero("FECHA_AUX", [](auto& l) -> auto& { return l.Numeracion().FechaAux; })
        .Entero("PERIODICIDAD_DIAS", &D::PeriodicidadDias)
        .FechaCero("FECHA_RENOVACION", &D::FechaRenovacion)
        .FechaCero("FECHA_BAJA", &D::FechaBaja)
        .Texto("MOTIVO_BAJA", &D::MotivoBaja)
        .Texto("OBSERVACIONES", &D::Observaciones)
        .FlagSN("OBS_FRA", &D::ObsFra);
    return r;
  }();
  return d;
}

TLineaContrato::TLineaContrato() = default;

// Defined here, where the owned types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
TLineaContrato::~TLineaContrato() = default;

void TLineaContrato::TrasLimpiar() {
  // After a clear both objects exist with empty codes, so GetEstado and GetArticulo return null
  // only on a line that was constructed and neither cleared nor read.
  NuevoEstado("");
  NuevoArticulo("");
  // One clock reading feeds both dates, so they are exactly equal.
  Datos().FechaCompra = Datos().FechaInicio = RelojActual().Now();
}

TEstadoContrato& TLineaContrato::NuevoEstado(const std::string& codigo) {
  // The old state is freed before `codigo` is copied, so the argument must not refer to that
  // state's own code. Pointers obtained earlier from GetEstado end here as well.
  FEstado = std::make_unique<TEstadoContrato>();
  FEstado->Datos().Codigo = codigo;
  return *FEstado;
}

TArticulo& TLineaContrato::NuevoArticulo(const std::string& codigo) {
  // The new holder is built before the old one is released, but pointers from GetArticulo do not
  // outlive the call.
  FArticulo = std::make_unique<TArticuloPropio>(codigo);
  return FArticulo->Articulo();
}

TArticulo* TLineaContrato::GetArticulo() const { return FArticulo ? &FArticulo->Articulo() : nullptr; }

int TLineaContrato::Insertar(TIBSQL& sql) { return Ejecutar(sql, Declaracion().SqlInsertar(), true); }

int TLineaContrato::Eliminar(TIBSQL& sql) { return Ejecutar(sql, Declaracion().SqlEliminar()); }
