#include "business/production/proceso.h"

#include <map>
#include <set>
#include <utility>
#include <vector>
#include <stdexcept>

#include "business/core/nuevo_codigo.h"
#include "business/core/pagina_claves.h"
#include "business/production/desglose_linea.h"
#include "business/production/filas_linea_produccion.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/parte_fabricacion.h"

namespace {

using P = TProceso;
using D = TDatosProceso;
constexpr TTablaCoste kParte = TTablaCoste::Parte;
constexpr TTablaCoste kFormula = TTablaCoste::Formula;

// Storage order: the order the rows were written in.
const char* kOrdenCoste = "T.RDB$DB_KEY";

std::string Texto(std::int64_t proceso) { return std::to_string(proceso); }

// A report step's raw materials (L) with their article's stock columns, value
// rows, formula link and warehouse, up to the WHERE.
const char* const kSelectMateriasPrimas =
    "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, A.FACTORCOMPRA AS FACTORCOMPRA_ARTICULO, "
    "A.AFECTA_STOCK AS AFECTA_STOCK_ARTICULO, M.PORCAJAS AS PORCAJAS_MAGNITUD, D.FACTOR AS FACTOR_DESG_V, "
    "D.FACTORCOMPRA AS FACTOR_DESG_C, F.TIPO_FORMULA, F.SERIE_FORMULA, F.NUMERO_FORMULA, F.NUM_LIN_FORMULA, AL.* "
    "FROM LINEASALIDA L "
    "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ "
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ "
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) "
    "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.ARTICULO_=D.ARTICULO_) "
    "LEFT OUTER JOIN SALIDAFORMULA F ON F.SERIE_=L.SERIE_ AND F.NUMERO_=L.NUMERO_ AND F.TIPO_=L.TIPO_ AND "
    "F.NUM_LIN=L.NUM_LIN "
    "LEFT OUTER JOIN ALMACEN AL ON AL.ALMACEN_=L.ALMACEN_ ";

}  // namespace

const TRegistro<TProceso>& TProceso::Declaracion() {
  static const auto d =
      TRegistro<TProceso>({.nombre = "Proceso fabricación", .codigoEntidad = "PROFAB"}, "PROCESOFABRICACION")
          .ClaveEntera("PROCESOFABRICACION_", &D::ProcesoFabricacion)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion();
  return d;
}

const TRegistro<TProceso>& TProceso::DeclaracionPaso() {
  using C = TTipoColumna;
  const auto clave = [](int columna) {
    return [columna](const P& p) { return TLineaAlmacen::ValorClave(p.Dueno(), columna); };
  };
  static const auto d =
      TRegistro<TProceso>({.nombre = "Proceso fabricación"}, {{kParte, "PARTE_PROCESO"}, {kFormula, "FORMULA_PROCESO"}})
          .Calculada("TIPO_", C::Entero, clave(2)).Solo(kParte)
          .Calculada("SERIE_", C::Entero, clave(1))
          .Calculada("NUMERO_", C::Entero, clave(0))
          .Entero("PROCESOFABRICACION_", &D::ProcesoFabricacion)
          .Doble("COSTETOTAL", &D::CosteTotal)
          .Texto("OBSERVACIONES", &D::Observaciones)
          .Hijas(&P::LineasMaquinaria)
          .Hijas(&P::LineasManoObra)
          .Hijas(&P::LineasOtros);
  return d;
}

TProceso::TProceso() = default;

TProceso::~TProceso() = default;

void TProceso::ComprobarCodigo(std::int64_t proceso) {
  if (!NumerosLineaCaben(proceso, 100, kMaximoLineas))
    throw std::runtime_error("El proceso " + Texto(proceso) + " no es válido.");
}

void TProceso::SetProcesoFabricacion(std::int32_t proceso) {
  ComprobarCodigo(proceso);
  Datos().ProcesoFabricacion = proceso;
}

void TProceso::SetCodigo(const TVariant& codigo) {
  const std::int64_t proceso = codigo.IsNull() || codigo.IsUnassigned() ? 0 : codigo.AsInt64();
  ComprobarCodigo(proceso);
  Datos().ProcesoFabricacion = static_cast<std::int32_t>(proceso);
}

TVariant TProceso::NuevoCodigo(TIBQuery& query) { return TVariant(NuevoCodigoHasta(Identidad(), query, kCodigoMaximo)); }

const TDocumento* TProceso::Dueno() const {
  if (FParte != nullptr) return FParte;
  return FFormula;
}

TTablaCoste TProceso::Tabla() const { return FParte != nullptr ? kParte : kFormula; }

void TProceso::TrasLimpiar() {
  LimpiarLineasMateriaPrima();
  LimpiarLineasFormula();
  LimpiarLineasManoObra();
  LimpiarLineasMaquinaria();
  LimpiarLineasOtros();
}

// --- Lines ---------------------------------------------------------------------------------

namespace {

// NUM_LIN of the next stock line of process `proceso` in a list of `lineas`.
std::int32_t NumeroLinea(std::int32_t proceso, int lineas) {
  const std::int64_t numero = std::int64_t{proceso} * 100 + lineas + 1;
  if (numero > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error("El proceso " + Texto(proceso) + " tiene más de " + Texto(TProceso::kMaximoLineas) +
                             " líneas de materia prima.");
  return static_cast<std::int32_t>(numero);
}

}  // namespace

TLineaMateriaPrima& TProceso::NuevaLineaMateriaPrima() {
  ComprobarCodigo(Datos().ProcesoFabricacion);
  auto linea = std::make_unique<TLineaMateriaPrima>();
  linea->SetProceso(this);
  linea->SetParte(FParte);
  linea->Datos().NumLin = NumeroLinea(Datos().ProcesoFabricacion, FLineasMateriaPrima.GetCount());
  return FLineasMateriaPrima.Agregar(std::move(linea));
}

TLineaFormula& TProceso::NuevaLineaFormula() {
  ComprobarCodigo(Datos().ProcesoFabricacion);
  auto linea = std::make_unique<TLineaFormula>();
  linea->SetProceso(this);
  linea->Datos().NumLin = NumeroLinea(Datos().ProcesoFabricacion, FLineasFormula.GetCount());
  return FLineasFormula.Agregar(std::move(linea));
}

template <class L>
L& TProceso::NuevaLineaCoste(TConjuntoDetalle<L>& lista) {
  auto linea = std::make_unique<L>();
  linea->SetProceso(this);
  return lista.Agregar(std::move(linea));
}

TLineaManoObra& TProceso::NuevaLineaManoObra() { return NuevaLineaCoste(FLineasManoObra); }
TLineaMaquinaria& TProceso::NuevaLineaMaquinaria() { return NuevaLineaCoste(FLineasMaquinaria); }
TLineaOtros& TProceso::NuevaLineaOtros() { return NuevaLineaCoste(FLineasOtros); }

double TProceso::CalcularCosteTotal() {
  D& d = Datos();
  double total = 0;
  const auto sumar = [&total](const auto& lista, double& subtotal, auto importe) {
    subtotal = 0;
    for (int i = 0; i < lista.GetCount(); ++i) {
      subtotal += importe(lista.GetItem(i));
      total += importe(lista.GetItem(i));
    }
  };
  const auto coste = [](const TLineaCoste& l) { return l.Fabricacion().CosteTotal; };
  sumar(FLineasMateriaPrima, d.CosteMateriaPrima, [](const TLineaMateriaPrima& l) { return l.Datos().ImporteTotal; });
  sumar(FLineasFormula, d.CosteFormula, [](const TLineaFormula& l) { return l.Datos().ImporteTotal; });
  sumar(FLineasMaquinaria, d.CosteMaquinaria, coste);
  sumar(FLineasManoObra, d.CosteManoObra, coste);
  sumar(FLineasOtros, d.CosteOtros, coste);
  d.CosteTotal = total;
  return total;
}

int TProceso::InsertarLineasStock(TIBSQL& sql) {
  for (const auto& l : FLineasMateriaPrima) l->InsertarLineaProceso(sql);
  for (const auto& l : FLineasFormula) l->InsertarLineaFormula(sql);
  return FLineasMateriaPrima.GetCount() + FLineasFormula.GetCount();
}

int TProceso::InsertarLineas(TIBSQL& sql) {
  const int stock = InsertarLineasStock(sql);
  const TDocumento* dueno = Dueno();
  if (dueno == nullptr) return stock;
  const TDeclaracion& declaracion = *dueno->DeclaracionDocumento();
  const TDetalle& pasos = DetallePasos(declaracion);
  return stock + TConjuntoDetalleBase::InsertarHijasItem(sql, pasos, declaracion.ValoresClave(*dueno), 0,
                                                        pasos.VarianteItems(dueno->Variante()), *this);
}

const TDetalle& TProceso::DetallePasos(const TDeclaracion& dueno) {
  for (const TDetalle& d : dueno.Detalles())
    if (d.item == &DeclaracionPaso()) return d;
  throw std::logic_error(dueno.Tabla() + ": no declara sus procesos");
}

int TProceso::CargarLineas(TIBQuery& query) {
  const int filas = CargarLineasMateriaPrima(query) + CargarLineasFormula(query) + CargarLineasManoObra(query) +
                    CargarLineasMaquinaria(query) + CargarLineasOtros(query);
  CalcularCosteTotal();
  return filas;
}

int TProceso::CargarPasos(TIBQuery& query, const TDocumento& dueno, TTablaCoste tabla,
                          const std::function<TProceso&()>& nuevo) {
  const bool conTipo = tabla == kParte;
  query.Close();
  query.SQL().SetText("SELECT S.*, P.DESCRIPCION FROM " + DeclaracionPaso().Tabla(static_cast<int>(tabla)) +
                      " S LEFT OUTER JOIN PROCESOFABRICACION P ON S.PROCESOFABRICACION_=P.PROCESOFABRICACION_ "
                      "WHERE S.SERIE_ = :SERIE_ AND S.NUMERO_ = :NUMERO_" +
                      (conTipo ? " AND S.TIPO_ = :TIPO_" : "") + " ORDER BY S.RDB$DB_KEY");
  query.ParamByName("SERIE_").SetAsInteger(dueno.ClaveSerie());
  query.ParamByName("NUMERO_").SetAsInteger(dueno.ClaveNumero());
  if (conTipo) query.ParamByName("TIPO_").SetAsInteger(dueno.ClaveTipo());
  query.Open();
  const int filas = query.RecordCount();
  TIBQuery auxiliar(query.Database(), query.Transaction());
  for (; !query.Eof(); query.Next()) {
    TProceso& proceso = nuevo();
    proceso.LeerDeDataSet(query);
    DeclaracionPaso().Leer(proceso, query, {}, static_cast<int>(tabla));
    proceso.CargarLineas(auxiliar);
  }
  query.Close();
  return filas;
}

double TProceso::CosteTotalPasos(const TConjuntoDetalle<TPaso>& procesos) {
  double coste = 0;
  for (int i = 0; i < procesos.GetCount(); ++i) coste += procesos.GetItem(i).CalcularCosteTotal();
  return coste;
}

void TProceso::ComprobarPasos(const TConjuntoDetalle<TPaso>& procesos, std::string_view documento) {
  std::set<std::int32_t> vistos;
  for (int i = 0; i < procesos.GetCount(); ++i) {
    const TProceso* p = &procesos.GetItem(i);
    const std::int32_t codigo = p->Datos().ProcesoFabricacion;
    if (!vistos.insert(codigo).second)
      throw std::runtime_error(std::string(documento) + " incluye el proceso " + Texto(codigo) + " más de una vez.");
    if (p->FLineasMateriaPrima.GetCount() > kMaximoLineas || p->FLineasFormula.GetCount() > kMaximoLineas)
      throw std::runtime_error("El proceso " + Texto(codigo) + " tiene más de " + Texto(kMaximoLineas) +
                               " líneas de materia prima.");
  }
}

// --- Loading -------------------------------------------------------------------------------

void TProceso::EnlazarPaso(TIBQuery& query) const {
  const TDocumento& dueno = *Dueno();
  if (Tabla() == kParte) query.ParamByName("TIPO_").SetAsInteger(dueno.ClaveTipo());
  query.ParamByName("SERIE_").SetAsInteger(dueno.ClaveSerie());
  query.ParamByName("NUMERO_").SetAsInteger(dueno.ClaveNumero());
  query.ParamByName("PROCESOFABRICACION_").SetAsInteger(Datos().ProcesoFabricacion);
}

template <class L>
int TProceso::CargarLineasCoste(TIBQuery& query, TConjuntoDetalle<L>& lista, L& (TProceso::*nueva)()) {
  if (Dueno() == nullptr) return 0;
  lista.Limpiar();
  const TTablaCoste tabla = Tabla();
  return ::CargarLineasCoste<L>(
      query, tabla,
      tabla == kParte ? "T.TIPO_ = :TIPO_ AND T.SERIE_ = :SERIE_ AND T.NUMERO_ = :NUMERO_ AND "
                        "T.PROCESOFABRICACION_ = :PROCESOFABRICACION_"
                      : "T.SERIE_ = :SERIE_ AND T.NUMERO_ = :NUMERO_ AND T.PROCESOFABRICACION_ = :PROCESOFABRICACION_",
      kOrdenCoste, [this](TIBQuery& q) { EnlazarPaso(q); }, [&]() -> L& { return (this->*nueva)(); });
}

int TProceso::CargarLineasManoObra(TIBQuery& query) {
  return CargarLineasCoste(query, FLineasManoObra, &P::NuevaLineaManoObra);
}

int TProceso::CargarLineasMaquinaria(TIBQuery& query) {
  return CargarLineasCoste(query, FLineasMaquinaria, &P::NuevaLineaMaquinaria);
}

int TProceso::CargarLineasOtros(TIBQuery& query) { return CargarLineasCoste(query, FLineasOtros, &P::NuevaLineaOtros); }

int TProceso::CargarLineasMateriaPrima(TIBQuery& query) {
  if (FParte == nullptr) return 0;
  LimpiarLineasMateriaPrima();
  query.Close();
  query.SQL().SetText(std::string(kSelectMateriasPrimas) +
                      "WHERE L.TIPO_ = :TIPO_ AND L.SERIE_ = :SERIE_ AND L.NUMERO_ = :NUMERO_ AND "
                      "L.PROCESOFABRICACION_ = :PROCESOFABRICACION_ "
                      "ORDER BY L.NUM_LIN, V.RDB$DB_KEY");
  EnlazarPaso(query);
  query.Open();
  const int filas = query.RecordCount();
  TIBQuery auxiliar(query.Database(), query.Transaction());
  while (!query.Eof()) {
    TLineaMateriaPrima& linea = NuevaLineaMateriaPrima();
    linea.LeerFilaProceso(query);
    LeerPackLinea(linea, auxiliar);
    LeerDesgloseLinea(query, linea.GetArticulo(), auxiliar);
  }
  query.Close();
  return filas;
}

int TProceso::CargarLineasFormula(TIBQuery& query) {
  if (FFormula == nullptr) return 0;
  LimpiarLineasFormula();
  return CargarFilasFormula(
      query, "L.TIPO_ = 0 AND L.SERIE_ = :SERIE_ AND L.NUMERO_ = :NUMERO_ AND L.PROCESOFABRICACION_ = :PROCESOFABRICACION_",
      [this](TIBQuery& q) {
        q.ParamByName("SERIE_").SetAsInteger(FFormula->ClaveSerie());
        q.ParamByName("NUMERO_").SetAsInteger(FFormula->ClaveNumero());
        q.ParamByName("PROCESOFABRICACION_").SetAsInteger(Datos().ProcesoFabricacion);
      },
      [this]() -> TLineaFormula& { return NuevaLineaFormula(); }, TValoresLinea::Formula);
}

// --- Page loading --------------------------------------------------------------------------

namespace {

// The steps of a page by document and process code.
class TPasosPagina {
 public:
  TPasosPagina(std::span<const TDocumento* const> duenos, TTablaCoste tabla) : FConTipo(tabla == kParte) {
    for (const TDocumento* d : duenos) {
      std::vector<TValorSQL> clave;
      if (FConTipo) clave.push_back(TValorSQL::Entero(d->ClaveTipo()));
      clave.push_back(TValorSQL::Entero(d->ClaveSerie()));
      clave.push_back(TValorSQL::Entero(d->ClaveNumero()));
      FClaves.push_back(std::move(clave));
    }
  }
  // The page's keys as alias `a` names them.
  TPaginaClaves Claves(const std::string& a) const {
    std::vector<std::string> columnas;
    if (FConTipo) columnas.push_back(a + ".TIPO_");
    columnas.push_back(a + ".SERIE_");
    columnas.push_back(a + ".NUMERO_");
    return TPaginaClaves(std::move(columnas), FClaves);
  }
  void Anotar(int dueno, TProceso& paso) { FPasos[{dueno, paso.GetProcesoFabricacion()}] = &paso; }
  // The step of the current row's document and PROCESOFABRICACION_, or null.
  TProceso* De(const TPaginaClaves& claves, TIBCustomStatement& fila) const {
    const int dueno = claves.Dueno(fila);
    if (dueno < 0) return nullptr;
    const auto p = FPasos.find({dueno, fila.FieldByName("PROCESOFABRICACION_").AsInteger()});
    return p == FPasos.end() ? nullptr : p->second;
  }
  // Each statement of `claves` after `cabeza` (with its WHERE or not), in `orden`.
  template <class F>
  void Recorrer(TIBQuery& query, const TPaginaClaves& claves, const std::string& cabeza, const char* conector,
                const std::string& orden, F leer) const {
    for (const TConsulta& consulta : claves.Consultas(cabeza, conector, " ORDER BY " + orden)) {
      consulta.Abrir(query);
      leer();
      query.Close();
    }
  }

 private:
  bool FConTipo;
  std::vector<std::vector<TValorSQL>> FClaves;
  std::map<std::pair<int, std::int32_t>, TProceso*> FPasos;
};

template <class L>
void CargarCostePagina(TIBQuery& query, const TPasosPagina& pasos, TTablaCoste tabla, L& (TProceso::*nueva)(),
                       TIBQuery& auxiliar, TPaginaVenta& pagina) {
  const TPaginaClaves claves = pasos.Claves("T");
  pasos.Recorrer(query, claves, "SELECT * FROM " + L::Declaracion().Tabla(static_cast<int>(tabla)) + " T " +
                                    L::UnionMaestro(),
                 "WHERE", kOrdenCoste, [&] {
                   for (; !query.Eof(); query.Next())
                     if (TProceso* paso = pasos.De(claves, query))
                       (paso->*nueva)().LeerFila(query, tabla, auxiliar, &pagina);
                 });
}

}  // namespace

void TProceso::CargarPasosPagina(TIBQuery& query, std::span<const TDocumento* const> duenos, TTablaCoste tabla,
                                 const std::function<TProceso&(std::size_t)>& nuevo, TPaginaVenta& pagina) {
  if (duenos.empty()) return;
  TPasosPagina pasos(duenos, tabla);
  TIBQuery auxiliar(query.Database(), query.Transaction());
  std::vector<TProceso*> todos;

  const TPaginaClaves claves = pasos.Claves("S");
  pasos.Recorrer(query, claves,
                 "SELECT S.*, P.DESCRIPCION FROM " + DeclaracionPaso().Tabla(static_cast<int>(tabla)) +
                     " S LEFT OUTER JOIN PROCESOFABRICACION P ON S.PROCESOFABRICACION_=P.PROCESOFABRICACION_",
                 "WHERE", "S.RDB$DB_KEY", [&] {
                   for (; !query.Eof(); query.Next()) {
                     const int dueno = claves.Dueno(query);
                     if (dueno < 0) continue;
                     TProceso& paso = nuevo(static_cast<std::size_t>(dueno));
                     paso.LeerDeDataSet(query);
                     DeclaracionPaso().Leer(paso, query, {}, static_cast<int>(tabla));
                     pasos.Anotar(dueno, paso);
                     todos.push_back(&paso);
                   }
                 });
  if (todos.empty()) return;

  const TPaginaClaves lineas = pasos.Claves("L");
  const std::string orden = "L.TIPO_, L.SERIE_, L.NUMERO_, L.NUM_LIN, V.RDB$DB_KEY";
  if (tabla == kParte) {
    pasos.Recorrer(query, lineas, kSelectMateriasPrimas, "WHERE", orden, [&] {
      while (!query.Eof()) {
        TProceso* paso = pasos.De(lineas, query);
        if (paso == nullptr) {
          query.Next();
          continue;
        }
        TLineaMateriaPrima& linea = paso->NuevaLineaMateriaPrima();
        linea.LeerFilaProceso(query);
        LeerPackLinea(linea, auxiliar, &pagina);
        LeerDesgloseLinea(query, linea.GetArticulo(), auxiliar, TValoresLinea::Stock, &pagina);
      }
    });
  } else {
    pasos.Recorrer(query, lineas, std::string(kSelectFilasFormula) + "WHERE L.TIPO_ = 0", "AND", orden, [&] {
      LeerFilasFormula(
          query,
          [&](TIBQuery& fila) -> TLineaFormula* {
            TProceso* paso = pasos.De(lineas, fila);
            return paso == nullptr ? nullptr : &paso->NuevaLineaFormula();
          },
          TValoresLinea::Formula, &pagina);
    });
  }
  CargarCostePagina(query, pasos, tabla, &P::NuevaLineaManoObra, auxiliar, pagina);
  CargarCostePagina(query, pasos, tabla, &P::NuevaLineaMaquinaria, auxiliar, pagina);
  CargarCostePagina(query, pasos, tabla, &P::NuevaLineaOtros, auxiliar, pagina);
  for (TProceso* paso : todos) paso->CalcularCosteTotal();
}
