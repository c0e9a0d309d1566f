/*
 * Maps a kitchen monitor to its row and sets what survives clearing, reading and copying.
 * LeerDeDataSet clears first and then lets the base read the declared columns; TrasLeer corrects
 * the hour count and the fonts. Limpiar and Copiar each save some members of the target before
 * calling the base and restore them afterwards, but not the same ones: the order width survives a
 * clear yet is overwritten by a copy.
 */
#include "business/catalogue/monitor_cocina.h"

namespace {

// The three stored columns of a font: <prefijo>FONTNAME, FONTCOLOR and FONTSIZE.
template <class F>
void ColumnasFuente(TRegistro<TMonitorCocina>& r, const std::string& prefijo, F fuente) {
  // Returning a reference from a generic lambda lets one accessor work on constant and on
  // modifiable monitors. The prefix HEADER gives HEADERFONTNAME, HEADERFONTCOLOR and
  // HEADERFONTSIZE.
  r.Texto(prefijo + "FONTNAME", [fuente](auto& m) -> auto& { return fuente(m).Name; })
      .Entero(prefijo + "FONTCOLOR", [fuente](auto& m) -> auto& { return fuente(m).Color; })
      .Entero(prefijo + "FONTSIZE", [fuente](auto& m) -> auto& { return fuente(m).Size; });
}

}  // namespace

const TRegistro<TMonitorCocina>& TMonitorCocina::Declaracion() {
  using D = TDatosMonitorCocina;
  static const auto d = [] {
    TRegistro<TMonitorCocina> r({.nombre = "Monitor Cocina", .codigoEntidad = "MONCOC", .longitudCodigo = 8},
                                "MONITORCOCINA");
    // Code and description live in the device part of the object, not in TDatosMonitorCocina,
    // hence accessors instead of member pointers.
    r.Clave("CODMON_", [](auto& m) -> auto& { return m.DatosDispositivo().Codigo; })
        .Texto("DESCMON", [](auto& m) -> auto& { return m.DatosDispositivo().Descripcion; }).EsDescripcion()
        .Entero("MODO", &D::Modo)
        .Entero("ANCHOCOMANDA", &D::AnchoComanda)
        .Entero("TIPOAVISO", &D::TipoAviso)
        .Texto("PATHSONIDOAVISO", &D::PathSonidoAviso)
        .Texto("TEXTOTTSAVISO", &D::TextoTTSAviso)
        .Entero("MAXTIEMPOPREPARACION", &D::MaxTiempoPreparacion)
        .Entero("IDXVOICE", &D::IdxVoice)
        .Entero("ULTHORAFINAL", &D::UltHoraFinal);
    ColumnasFuente(r, "HEADER", [](auto& m) -> auto& { return m.Datos().FuenteCabecera; });
    ColumnasFuente(r, "CONTENT", [](auto& m) -> auto& { return m.Datos().FuenteContenido; });
    r.CodigoEntero("SALON_", &D::Salon);
    return r;
  }();
  return d;
}

void TMonitorCocina::Limpiar() {
  const TDatosMonitorCocina anterior = Datos();
  TObjetoDeclarado::Limpiar();
  Datos().AnchoComanda = anterior.AnchoComanda;
  Datos().MaxTiempoPreparacion = anterior.MaxTiempoPreparacion;
  Datos().IdxVoice = anterior.IdxVoice;
}

void TMonitorCocina::LeerDeDataSet(TIBCustomStatement& dataset) {
  Limpiar();
  TObjetoDeclarado::LeerDeDataSet(dataset);
}

void TMonitorCocina::TrasLeer(TIBCustomStatement&) {
  TDatosMonitorCocina& d = Datos();
  // A stored 0 becomes 4, while 1 is kept.
  if (d.UltHoraFinal < 1) d.UltHoraFinal = 4;
  for (TFuente* fuente : {&d.FuenteCabecera, &d.FuenteContenido}) {
    if (fuente->Name.empty())
      *fuente = FuenteMonitorCocina;
    else
      fuente->Style = 0;
  }
}

bool TMonitorCocina::Buscar(TIBQuery& query, bool porNombre) { return BuscarPor(query, porNombre, "DESCMON"); }

TMonitorCocina& TMonitorCocina::Copiar(const TMonitorCocina& origen) {
  // Must be taken before the base copy overwrites them.
  const std::int16_t maxTiempoPreparacion = Datos().MaxTiempoPreparacion;
  const std::int16_t idxVoice = Datos().IdxVoice;
  TObjetoDeclarado::Copiar(origen);
  Datos().MaxTiempoPreparacion = maxTiempoPreparacion;
  Datos().IdxVoice = idxVoice;
  return *this;
}
