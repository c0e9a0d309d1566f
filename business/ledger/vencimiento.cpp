/*
 * Writes, loads, sums and settles due dates together with their ledger movements. An insert
 * settles the key first, then writes the due date, its opening movement and the kind's own row,
 * all through the caller's statement. Loads come singly, by page or along a walk over many
 * documents, and they share one flag that tells whether the movements held are the stored ones;
 * clearing the list lowers it. Balances are computed from the database and not from the list held,
 * so a movement must be inserted before a balance can count it.
 */
#include "business/ledger/vencimiento.h"

#include <cstdio>
#include <map>
#include <utility>

#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/ledger/numero_libre.h"
#include "platform/rtl/rounding.h"

namespace {

std::string Letra(char c) { return std::string(1, c); }

}  // namespace

// The precision sets a minimum of digits and cuts nothing: 42 gives 0000042, and 12 with four
// digits gives 0012. The buffer leaves room for 31 characters.
std::string NumeroAviso(std::int32_t numero, int digitos) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.*d", digitos, numero);
  return texto;
}

const TRegistro<TVencimiento>& TVencimiento::Declaracion() {
  using D = TDatosVencimiento;
  using V = TVencimiento;
  // Built once, on the first call, and shared by every due date. The setter of TIPO ignores the
  // value read, because the object's class already fixes its kind; only the getter matters, for
  // writing.
  static const auto d =
      TRegistro<V>({.nombre = "Vencimiento"}, "VENCIMIENTO")
          .ClaveEntera("VENCIMIENTO_", &D::Vencimiento)
          .Propia("TIPO", TTipoColumna::Letra, [](V&, const TValorCampo&) {},
                  [](const V& o) { return TValorCampo(Letra(o.GetTipo())); })
          .Opcional()
          .Fecha("FECHA", &D::Fecha)
          // The instalment's number lives in the kind's table.
          .Entero("NUMERO", &D::Numero).SoloLectura()
          .Texto("CONCEPTO", &D::Concepto).EsDescripcion()
          .Doble("IMPORTE", &D::Importe)
          .Letra("ESTADO", &D::Estado)
          .FlagSN("REMESADO", &D::Remesado).SoloInsertar()
          .Texto("TIPOPAGO", &D::TipoPago)
          .FlagSN("CONTABILIZADO", &D::Contabilizado)
          .Texto("REFERENCIA", &D::Referencia)
          .FlagSN("DEVUELTO", &D::Devuelto)
          // A movement's seller (MOV_VENDEDOR_) comes first where a row has both;
          // NULL keeps the code.
          .Propia("VENDEDOR_", TTipoColumna::Codigo,
                  [](V& o, const TValorCampo& v) {
                    if (!EsNulo(v)) o.Datos().Vendedor = TextoDeValor(v);
                  },
                  [](const V& o) { return declaracion_detail::TextoAValor(o.Datos().Vendedor, TTipoColumna::Codigo); })
          .Alias("MOV_VENDEDOR_").Opcional();
  return d;
}

TVencimiento::~TVencimiento() = default;

bool TVencimiento::EsDeCliente() const {
  const char tipo = GetTipo();
  return tipo == 'C' || tipo == 'T' || tipo == 'A';
}

void TVencimiento::TrasLeer(TIBCustomStatement& dataset) {
  // CID is optional: a statement that does not select it leaves the object's value alone.
  if (TField* cid = dataset.FindField("CID")) SetCID(cid->AsString());
}

TVariant TVencimiento::NuevoCodigo(TIBQuery& query) {
  query.Close();
  // The ascending order is required: the search stops at the first key above its counter, so
  // unordered keys could yield one already in use.
  query.SetSQL("SELECT vencimiento_ FROM vencimiento ORDER BY vencimiento_ ASC");
  return TVariant(static_cast<std::int64_t>(PrimerNumeroLibre(query)));
}

int TVencimiento::PrimerNumero(TIBQuery& query) { return PrimerNumeroLibre(query); }

int TVencimiento::Insertar(TIBSQL& sql) {
  AntesDeGuardar();
  TIBQuery query(sql.Database(), sql.Transaction());
  // A key set by the caller is kept when it is still free. This has to be decided before the first
  // insert, since movement 1 is bound to the due date through it.
  if (Datos().Vencimiento == 0 || Existe(query))
    Datos().Vencimiento = static_cast<std::int32_t>(NuevoCodigo(query).AsInt64());
  Ejecutar(sql, Declaracion().SqlInsertar(), true);

  // Whatever movements the object held are dropped, leaving just the opening one in memory, as in
  // the database. The list is not flagged as read, so a later page load will fetch it again.
  LimpiarMovimientos();
  TMovimientoCartera& inicial = FMovimientos.Agregar(CrearMovimientoInicial(query));
  inicial.SetVencimiento(this);
  inicial.Insertar(sql);

  const int filas = InsertarPropio(sql);
  // Reached only when all three inserts went through; an exception in any of them leaves the
  // object unmarked.
  MarcarGuardado();
  return filas;
}

std::string TVencimiento::RechazoEliminar() const {
  if (Datos().Remesado) return "No se puede eliminar un vencimiento remesado (" + NumeroAviso(Datos().Vencimiento) + ")";
  if (Datos().Contabilizado)
    return "No se puede eliminar un vencimiento contabilizado (" + NumeroAviso(Datos().Vencimiento) + ")";
  return {};
}

int TVencimiento::Eliminar(TIBSQL& sql) {
  // The check is virtual, so a kind can add its own refusals; a refusal returns before any
  // statement runs.
  std::string rechazo = RechazoEliminar();
  if (!rechazo.empty()) {
    FAviso = std::move(rechazo);
    return 0;
  }
  return TObjetoGestion::Eliminar(sql);
}

std::unique_ptr<TMovimientoCartera> TVencimiento::NuevoMovimiento() {
  std::unique_ptr<TMovimientoCartera> m;
  if (EsDeCliente())
    m = std::make_unique<TMvtoCarteraCobro>();
  else
    m = std::make_unique<TMvtoCarteraPago>();
  m->SetVencimiento(this);
  return m;
}

// The amount goes to the side that opens the debt: 100 becomes a debit of 100 on a customer's due
// date and a credit of 100 on a supplier's. The due date is settled once the opposite side adds up
// to the same.
std::unique_ptr<TMovimientoCartera> TVencimiento::MovimientoInicial() {
  auto m = NuevoMovimiento();
  TDatosMovimientoCartera& d = m->Datos();
  d.Fecha = Datos().Fecha;
  d.Concepto = Datos().Concepto;
  d.Numero = 1;
  (EsDeCliente() ? d.Debe : d.Haber) = Datos().Importe;
  return m;
}

int TVencimiento::EjecutarConClave(TIBSQL& sql, const std::string& texto) const {
  sql.Close();
  sql.SetSQL(texto);
  sql.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  return EjecutarSentencia(sql);
}

TVencimiento::TSumas TVencimiento::Sumas(TIBQuery& query) const {
  query.Close();
  query.SetSQL(
      "SELECT SUM(DEBE) AS DEBE, SUM(HABER) AS HABER\n"
      "FROM MOVIMIENTOCARTERA\n"
      "WHERE VENCIMIENTO_=:VENCIMIENTO_");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  query.Open();
  TField& debe = query.FieldByName("DEBE");
  TField& haber = query.FieldByName("HABER");
  // A SUM without GROUP BY returns one row even when nothing matches, so there is no end-of-data
  // test. Its sums are then NULL, and that is what tells a due date without movements from one
  // whose sums are zero.
  const TSumas sumas{!debe.IsNull() && !haber.IsNull(), Redondear(debe.AsDouble(), 2),
                     Redondear(haber.AsDouble(), 2)};
  query.Close();
  return sumas;
}

double TVencimiento::Saldo(TIBQuery& query, bool haberMenosDebe) const {
  const TSumas s = Sumas(query);
  return haberMenosDebe ? s.haber - s.debe : s.debe - s.haber;
}

bool TVencimiento::EstaSaldado(TIBQuery& query) {
  const TSumas s = Sumas(query);
  // Exact comparison of doubles works because both sums were rounded to cents first: 0.10 + 0.20
  // against 0.30 would differ unrounded. Without the first test, a due date with no movements
  // would pass as settled, 0 against 0.
  return s.movimientos && s.debe == s.haber;
}

namespace {

constexpr const char* kMovimientos =
    "SELECT * FROM MOVIMIENTOCARTERA M \n"
    "LEFT OUTER JOIN CONCEPTOCARTERA C \n"
    "ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ \n";

}  // namespace

int TVencimiento::CargarMovimientos(TIBQuery& query) {
  LimpiarMovimientos();
  query.Close();
  query.SetSQL(std::string(kMovimientos) +
               "WHERE M.VENCIMIENTO_=:VENCIMIENTO_\n"
               "ORDER BY NUMERO ASC");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  query.Open();
  for (; !query.Eof(); query.Next()) FMovimientos.Agregar(NuevoMovimiento()).LeerDeDataSet(query);
  query.Close();
  FMovimientosLeidos = true;
  return FMovimientos.GetCount();
}

void TVencimiento::CargarMovimientosPagina(TIBQuery& query, std::span<TVencimiento* const> vencimientos) {
  std::vector<TVencimiento*> pendientes;
  std::vector<std::vector<TValorSQL>> claves;
  for (TVencimiento* v : vencimientos) {
    // Due dates already read keep their list. The others enter both vectors at the same position,
    // so an owner index given by the page finds its object in pendientes.
    if (v->FMovimientosLeidos) continue;
    v->LimpiarMovimientos();
    pendientes.push_back(v);
    claves.push_back({TValorSQL::Entero(v->Datos().Vencimiento)});
  }
  const TPaginaClaves pagina({"M.VENCIMIENTO_"}, std::move(claves));
  for (const TConsulta& consulta : pagina.Consultas(kMovimientos, "WHERE", "ORDER BY M.VENCIMIENTO_, M.NUMERO ASC")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : pagina.Duenos(query)) {
        TVencimiento& v = *pendientes[static_cast<std::size_t>(i)];
        v.FMovimientos.Agregar(v.NuevoMovimiento()).LeerDeDataSet(query);
      }
    query.Close();
  }
  // Raised only after every statement has run: a failure midway leaves all of them unread, and the
  // next load clears the partial lists and starts over. Those without any row are marked too.
  for (TVencimiento* v : pendientes) v->FMovimientosLeidos = true;
}

std::string TVencimiento::SelectMovimientos(std::string_view columnas, std::string_view unidos) {
  std::string texto = kMovimientos;
  // The first asterisk is the one of SELECT *. It is spelled out as M.*, C.* because a bare
  // asterisk cannot be followed by more columns in the list.
  texto.replace(texto.find('*'), 1, "M.*, C.*, " + std::string(columnas));
  return texto + std::string(unidos) + "\n";
}

void TVencimiento::RecorrerMovimientos(TIBQuery& query, TRecorridoTramos& recorrido,
                                       const std::vector<std::string>& columnas, std::string_view unidos,
                                       std::string_view condicion, const TPaginaClaves& pagina,
                                       const std::vector<std::vector<TVencimiento*>>& deDocumento) {
  // By document and due date; the last movement number each took.
  std::map<std::pair<int, std::int32_t>, std::vector<TVencimiento*>> porDocumento;
  // Joined rows can repeat a movement, but the ordering puts the repeats side by side, so
  // remembering the last number is enough: 1, 1, 2, 2 adds 1 and 2. Starting at -1 lets a movement
  // numbered 0 through.
  std::map<TVencimiento*, std::int64_t> ultimo;
  for (std::size_t i = 0; i < deDocumento.size(); ++i)
    for (TVencimiento* v : deDocumento[i]) {
      v->LimpiarMovimientos();
      porDocumento[{static_cast<int>(i), v->Datos().Vencimiento}].push_back(v);
      ultimo.emplace(v, -1);
    }
  // A slice without due dates leaves the statement to the first that has some.
  if (ultimo.empty()) return;
  // These names must match the aliases given to the three key columns in the statement below, and
  // columnas must hold them in the same order: type, series, number.
  const std::vector<std::string> campos{"PAG_TIPO", "PAG_SERIE", "PAG_NUMERO"};
  recorrido.Filas(
      query, columnas, campos,
      SelectMovimientos("M.NUMERO AS MOV_NUMERO, " + columnas[0] + " AS PAG_TIPO, " + columnas[1] + " AS PAG_SERIE, " +
                            columnas[2] + " AS PAG_NUMERO",
                        unidos),
      "WHERE", std::string(condicion) + TRecorridoTramos::Orden(columnas) + ", M.VENCIMIENTO_, M.NUMERO ASC",
      [&](TIBCustomStatement& f) {
        const std::int32_t vencimiento = f.FieldByName("VENCIMIENTO_").AsInteger();
        const std::int64_t numero = f.FieldByName("MOV_NUMERO").AsInt64();
        for (const int i : pagina.Duenos(f)) {
          const auto it = porDocumento.find({i, vencimiento});
          // The join may bring a due date that the document does not hold in memory; its movements
          // are passed over.
          if (it == porDocumento.end()) continue;
          for (TVencimiento* v : it->second) {
            std::int64_t& visto = ultimo.at(v);
            if (visto == numero) continue;
            visto = numero;
            v->AgregarMovimientoDeFila(f);
          }
        }
      });
  for (const auto& [v, numero] : ultimo) v->MovimientosLeidos();
}

void TVencimiento::AgregarMovimientoDeFila(TIBCustomStatement& fila) {
  FMovimientos.Agregar(NuevoMovimiento()).LeerDeDataSet(fila);
}

void TVencimiento::AnadirMovimiento(TIBQuery& query, const TMovimientoCartera& origen, double importe) {
  if (FMovimientos.GetCount() == 0) return;
  // The target is the due date that the first movement points to, so the movements must have been
  // loaded or inserted beforehand.
  TVencimiento& destino = *FMovimientos.GetItem(0).GetVencimiento();
  TMovimientoCartera& m = destino.FMovimientos.Agregar(destino.NuevoMovimiento());
  TDatosMovimientoCartera& d = m.Datos();
  d.Numero = static_cast<std::uint16_t>(m.NuevoNumero(query));
  d.Fecha = origen.Datos().Fecha;
  m.GetConcepto().SetConcepto(origen.GetConcepto().GetConcepto());
  d.Concepto = origen.Datos().Concepto;
  d.Contrapartida = origen.Datos().Contrapartida;
  m.SetImporte(importe);
  // The due date and number of origen are stored as the reference to what pays this movement; 0
  // stands for an origin without a due date.
  d.VtoRef = origen.GetVencimiento() != nullptr ? origen.GetVencimiento()->GetVencimiento() : 0;
  d.NumRef = origen.Datos().Numero;
  d.SubTipo = 'F';

  TIBSQL sql(query.Database(), query.Transaction());
  m.Insertar(sql);
  // Runs on the same transaction as the insert above, so the sums already include the new
  // movement. Testing earlier would miss the very payment that settles the due date.
  if (destino.EstaSaldado(query)) destino.MarcarSaldado(sql);
}

double TVencimiento::SumaUsado(TIBQuery& query, std::int32_t tipoDocumento, std::int32_t serie,
                               std::int32_t numeroDocumento, std::int32_t factura, char es) {
  query.Close();
  std::string texto =
      "SELECT SUM(IMPORTE_REF) AS SUMA_USADO \n"
      "FROM REFERENCIASVTO WHERE \n"
      "VENCIMIENTO_=:VENCIMIENTO_ AND SERIE_REF=:SERIEDOC AND ES=:ES \n";
  // A document number takes precedence over an invoice. The binding below repeats the same
  // conditions, since each parameter exists only if its clause was added: number 0 with invoice 15
  // binds FACTURA and neither TIPODOC nor NUMDOC.
  if (numeroDocumento > 0)
    texto += "AND TIPO_REF=:TIPODOC AND NUMDOC_REF=:NUMDOC \n";
  else if (factura > 0)
    texto += "AND FACTURA_REF=:FACTURA \n";
  query.SetSQL(texto);
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  query.ParamByName("SERIEDOC").SetAsInteger(serie);
  query.ParamByName("ES").SetAsString(Letra(es));
  if (numeroDocumento > 0) {
    query.ParamByName("TIPODOC").SetAsInteger(tipoDocumento);
    query.ParamByName("NUMDOC").SetAsInteger(numeroDocumento);
  } else if (factura > 0) {
    query.ParamByName("FACTURA").SetAsInteger(factura);
  }
  query.Open();
  const double suma = query.FieldByName("SUMA_USADO").AsDouble();
  query.Close();
  return suma;
}

double TVencimiento::SumaUsadoEnFacturas(TIBQuery& query, char es) {
  // Uses in every series count here, whereas SumaUsado keeps to a single one.
  query.Close();
  query.SetSQL(
      "SELECT SUM(IMPORTE_REF) AS SUMA FROM REFERENCIASVTO \n"
      "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES=:ES AND (FACTURA_REF IS NOT NULL OR FACTURA_REF>0)");
  query.ParamByName("VENCIMIENTO_").SetAsInteger(Datos().Vencimiento);
  query.ParamByName("ES").SetAsString(Letra(es));
  query.Open();
  const double suma = query.FieldByName("SUMA").AsDouble();
  query.Close();
  return suma;
}
