/*
 * Maps a labour line to its process, formula and job tables, and fills its operator from a joined
 * row. The shared cost-line declaration supplies the common columns, to which the job row alone
 * adds the unit and the start and end of the work. LeerMaestro reads the operator and then its two
 * units, either for this line alone or once per operator through the page's memo.
 */
#include "business/production/linea_mano_obra.h"

#include "business/core/pagina_objetos.h"

namespace {

using L = TLineaManoObra;
constexpr TTablaCoste T = TTablaCoste::Trabajo;

// A moment of the work, NULL unless above 0: a start or end sent as a bare time
// ("08:00:00", day 0) is still a moment, unlike an empty date of the other columns.
auto Momento(TDateTime TDatosManoObra::*m) {
  return [m](const L& l) { return l.Datos().*m > 0 ? TValorCampo(l.Datos().*m) : TValorCampo(); };
}
auto LeerMomento(TDateTime TDatosManoObra::*m) {
  return [m](L& l, const TValorCampo& v) { l.Datos().*m = DobleDeValor(v); };
}

}  // namespace

const TRegistro<TLineaManoObra>& TLineaManoObra::Declaracion() {
  using D = TDatosManoObra;
  using C = TTipoColumna;
  using J = TTipoValorJSON;
  static const auto d = [] {
    // The const line reads the operator without copying a shared one.
    auto r = DeclararLineaCoste<L>("Línea de mano de obra", "PARTE_PROCESO_MO", "FORMULA_PROCESO_MO", "ORDEN_TRABAJO_MO",
                                   "VENDEDOR_", [](const L& l) { return l.GetOperario().DatosUsuario().Vendedor; });
    r.Entero("MAG_OPERARIO", &D::MagOperario).Solo(T).Json("magnitud_", J::EnteroTexto)
        .Propia("INICIO", C::FechaHoraCero, LeerMomento(&D::Inicio), Momento(&D::Inicio)).Solo(T)
        .Json("fecha_ini", J::Hora)
        .Propia("FIN", C::FechaHoraCero, LeerMomento(&D::Fin), Momento(&D::Fin)).Solo(T)
        .Json("fecha_fin", J::Hora);
    return r;
  }();
  return d;
}

TLineaManoObra::TLineaManoObra() : TLineaCoste(std::make_unique<TDatosManoObra>()) {}

TLineaManoObra::~TLineaManoObra() = default;

void TLineaManoObra::LeerMaestro(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaObjetos* objetos) {
  const auto leer = [&](TVendedor& operario) {
    // The row goes first, since it brings the unit codes that the loop looks up.
    operario.LeerDeDataSet(fila);
    for (TMagnitud* m : {&operario.GetMagnitud(), &operario.GetMagnitud2()}) {
      // An operator may lack either unit; an empty code leaves nothing to look up.
      if (m->Datos().Magnitud.empty()) continue;
      if (objetos != nullptr)
        objetos->Cargar(*m, auxiliar);
      else
        m->Consultar(auxiliar);
    }
  };
  if (objetos == nullptr)
    leer(FOperario.Cambiar());
  else
    FOperario.Compartir(objetos->Comun<TVendedor>(fila.FieldByName("VENDEDOR_").AsString(), leer));
}
