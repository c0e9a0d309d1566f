#include "business/production/linea_mano_obra.h"

namespace {

using L = TLineaManoObra;
constexpr TTablaCoste T = TTablaCoste::Trabajo;

}  // namespace

const TRegistro<TLineaManoObra>& TLineaManoObra::Declaracion() {
  using D = TDatosManoObra;
  static const auto d = [] {
    auto r = DeclararLineaCoste<L>("Línea de mano de obra", "PARTE_PROCESO_MO", "FORMULA_PROCESO_MO", "ORDEN_TRABAJO_MO",
                                   "VENDEDOR_", [](const L& l) { return l.GetOperario().DatosUsuario().Vendedor; });
    r.Entero("MAG_OPERARIO", &D::MagOperario).Solo(T)
        .FechaHora("INICIO", &D::Inicio).Solo(T)
        .FechaHora("FIN", &D::Fin).Solo(T);
    return r;
  }();
  return d;
}

TLineaManoObra::TLineaManoObra()
    : TLineaCoste(std::make_unique<TDatosManoObra>()), FOperario(std::make_unique<TVendedor>()) {}

TLineaManoObra::~TLineaManoObra() = default;
