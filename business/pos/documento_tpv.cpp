// What the ticket and the point-of-sale invoice share: their lines, their
// point-of-sale due date and the customer's account kept in step with it.
#include "business/documents/documento_tpv.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/tabla_importes_fp.h"
#include "business/lines/filas_tpv.h"
#include "business/pos/ticket.h"
#include "business/parties/cliente.h"
#include "platform/rtl/text_helpers.h"

// Lines and payments exist from construction on: the methods below dereference GetLineas() and
// GetFormasPago() without testing them.
TDocumentoTPV::TDocumentoTPV() {
  CrearLineas();
  CrearFormasPago();
}

TDocumentoTPV::~TDocumentoTPV() = default;

// Drops only the due date held in memory; the stored rows are the work of EliminarVencimientosTPV.
void TDocumentoTPV::QuitarVencimientoTPV() { FVencimientoTPV.reset(); }

namespace {

// Payment rows are located by the series of the turn's till and the document's number, so both
// must be set before loading, inserting or deleting them.
TTablaImportesFP TablaImportes(const TDocumentoTPV& d, const char* tabla, const char* columnaNumero) {
  return {tabla, columnaNumero, d.GetTurno().GetCaja().GetSerie().Datos().Serie, d.Datos().Numero};
}

}  // namespace

int TDocumentoTPV::CargarFormasPago(TIBQuery& query) {
  return CargarImportesFP(*GetFormasPago(), query, TablaImportes(*this, TablaFormasPago(), ColumnaNumero()));
}

int TDocumentoTPV::InsertarFormasPago(TIBSQL& sql) {
  return InsertarImportesFP(*GetFormasPago(), sql, TablaImportes(*this, TablaFormasPago(), ColumnaNumero()));
}

int TDocumentoTPV::EliminarFormasPago(TIBSQL& sql) {
  return EliminarImportesFP(sql, TablaImportes(*this, TablaFormasPago(), ColumnaNumero()));
}

// A header that cannot be read marks its own document and the exception ends here; TrasConsultar
// then skips that document.
void TDocumentoTPV::LeerFilaConsulta(TIBCustomStatement& fila) {
  try {
    LeerCabecera(fila);
  } catch (const std::exception& e) {
    MarcarErrorLectura(TextoLectura() + e.what());
  }
}

void TDocumentoTPV::TomarCliente(TPaginaObjetos* memo, TIBQuery& query) {
  TCliente& cliente = GetCliente();
  // A copy, not a reference: the load below reads into this same customer object, and
  // ClienteImpreso needs the data as the header left it.
  const TDatosCliente leidos = cliente.Datos();
  // Without a customer number there is nothing to load, but the data read still goes to
  // ClienteImpreso. A page passes its memo, which does the loading in place of a query of its own.
  if (NumeroCliente() > 0) {
    if (memo != nullptr)
      memo->Cargar(cliente, query);
    else
      cliente.Consultar(query);
  }
  ClienteImpreso(leidos);
}

// Completes a single load: customer, due date, then TicketBAI record. The first step that throws
// marks the document with its error and the rest are skipped. The trasDetalles step of CargaPagina
// keeps the same order for pages, so a change here belongs there too.
void TDocumentoTPV::TrasConsultar(TIBQuery& query) {
  if (!GetErrorLectura().empty()) return;
  try {
    TomarCliente(nullptr, query);
    ConsultarVencimientoTPV(query);
    if (TicketBaiSiHay())
      CargarTicketBaiSiHay(query);
    else
      CargarTicketBai(query);
  } catch (const std::exception& e) {
    MarcarErrorLectura(TextoLectura() + e.what());
  }
}

// Runs one query, or as few as the page's keys need, and hands each row to the documents it
// belongs to. `columnas` are the key columns to filter by and `campos` the names under which the
// row returns them, both in the order number, series.
void TDocumentoTPV::FilasPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                                const std::vector<std::string>& columnas, const std::vector<std::string>& campos,
                                std::string_view cabeza, std::string_view cola, TRecorridoTramos* recorrido,
                                const std::function<void(TDocumentoTPV&, TIBCustomStatement&)>& fila) {
  if (documentos.empty()) return;
  std::vector<std::vector<TValorSQL>> claves;
  claves.reserve(documentos.size());
  // Number first, then series, to match `columnas`: document 125 of series 3 gives {125, 3}. The
  // position in this list is the document's position in `documentos`, which Duenos returns.
  for (const TDocumentoTPV* d : documentos)
    claves.push_back({TValorSQL::Entero(d->Datos().Numero),
                      TValorSQL::Entero(d->GetTurno().GetCaja().GetSerie().Datos().Serie)});
  const TPaginaClaves pagina(columnas, std::move(claves), campos);
  const auto porFila = [&](TIBCustomStatement& f) {
    for (const int i : pagina.Duenos(f)) fila(*documentos[static_cast<std::size_t>(i)], f);
  };
  // With a walk given, the rows come from it and the page's keys serve only to find each row's
  // owners.
  if (recorrido != nullptr) {
    recorrido->Filas(query, columnas, campos, cabeza, "WHERE", cola, porFila);
    return;
  }
  for (const TConsulta& consulta : pagina.Consultas(cabeza, "WHERE", cola)) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next()) porFila(query);
    query.Close();
  }
}

void TDocumentoTPV::CargarFormasPagoPagina(TIBQuery& query, std::span<TDocumentoTPV* const> documentos,
                                           TRecorridoTramos* recorrido) {
  if (documentos.empty()) return;
  // Rows are added one by one, so the lists start empty; a document without payment rows ends with
  // none.
  for (TDocumentoTPV* d : documentos) d->GetFormasPago()->Limpiar();
  // The first document's table and number column are used for the whole page, so a page must hold
  // documents that share them.
  const std::string numero = std::string("TFP.") + documentos.front()->ColumnaNumero();
  const std::vector<std::string> columnas{numero, "TFP.SERIE_"};
  FilasPagina(query, documentos, columnas, {"PAG_NUMERO", "PAG_SERIE"},
              SelectImportesFP(documentos.front()->TablaFormasPago(), numero + " AS PAG_NUMERO, TFP.SERIE_ AS PAG_SERIE"),
              TRecorridoTramos::Orden(columnas) + ", TFP.NUMERO ASC", recorrido,
              [](TDocumentoTPV& d, TIBCustomStatement& fila) {
                d.GetFormasPago()->Anadir(fila, fila.FieldByName("IMPORTE").AsDouble());
              });
}

// Prepares, once for the page, what the lines will need of their articles. It has to run before
// the lines are read, which is why trasCabeceras calls it.
void TDocumentoTPV::PrecargarArticulosPagina(TIBQuery& query, const TPaginaCargada& pagina) {
  if (pagina.documentos.empty()) return;
  // The lines name their document by its key's columns.
  std::vector<std::string> columnas;
  // The prefix ties the key to the lines' table: SERIE_ becomes L.SERIE_.
  for (const std::string& c : ClavesPagina(pagina.documentos.first(1)).columnas) columnas.push_back("L." + c);
  const std::string& tabla = filas_tpv::Tabla(static_cast<const TDocumentoTPV&>(*pagina.documentos.front()).TablaLineas());
  TArticulosPagina& articulos = pagina.memo.Articulos();
  if (const TRecorridoTramos* recorrido = pagina.memo.Recorrido())
    articulos.PrecargarKitsLectura(query, *recorrido, columnas, tabla);
  else
    articulos.PrecargarKits(query, TPaginaClaves(columnas, pagina.claves), tabla);
}

// The steps of a page load, built once and shared by the documents of this base. Customers are
// requested while headers are read, payments and articles come after the headers, and the rest
// after the lines.
const TCargaPagina& TDocumentoTPV::CargaPagina() {
  static const TCargaPagina carga = [] {
    TCargaPagina c;
    // The customers the headers name, read together, taken as the single
    // load takes its own (TrasConsultar).
    c.pedirObjetos = [](TDocumento& documento, TPaginaDocumentos& memo) {
      auto& d = static_cast<TDocumentoTPV&>(documento);
      if (d.NumeroCliente() > 0) memo.Pedir(d.GetCliente());
    };
    c.enPagina = [](TDocumento& documento, TPaginaDocumentos* memo) {
      static_cast<TDocumentoTPV&>(documento).FPagina = memo;
    };
    // What the key alone keeps (.PorClave): the payments; then what the lines
    // read of their articles, once for the page.
    c.trasCabeceras = [](TIBQuery& query, const TPaginaCargada& pagina) {
      CargarFormasPagoPagina(query, pagina.Como<TDocumentoTPV>(), pagina.memo.Recorrido());
      PrecargarArticulosPagina(query, pagina);
    };
    // Past the lines, as TrasConsultar: the customer, the due date, then the
    // TicketBAI record, each of the documents read whole so far.
    c.trasDetalles = [](TIBQuery& query, const TPaginaCargada& pagina) {
      // Evaluated again before each step, because a step can mark more documents: one whose
      // customer fails to load is left out of the due dates and of TicketBAI.
      const auto enteros = [&] {
        std::vector<TDocumentoTPV*> r;
        for (TDocumentoTPV* d : pagina.Como<TDocumentoTPV>())
          if (d->GetErrorLectura().empty()) r.push_back(d);
        return r;
      };
      for (TDocumentoTPV* d : enteros()) {
        // Caught per document, so that one failing customer does not stop the rest of the page.
        try {
          d->TomarCliente(&pagina.memo, query);
        } catch (const std::exception& e) {
          d->MarcarErrorLectura(d->TextoLectura() + e.what());
        }
      }
      CargarVencimientosTPVPagina(query, enteros(), pagina.memo.Recorrido());
      const std::vector<TDocumentoTPV*> conTicketBai = enteros();
      CargarTicketBaiPagina(query, std::vector<TDocumento*>(conTicketBai.begin(), conTicketBai.end()),
                            pagina.memo.Recorrido());
    };
    return c;
  }();
  return carga;
}

void TDocumentoTPV::Comprobar(TIBQuery& query, TModoGuardado modo) {
  // The due date is written again: a collection made on it would be lost.
  if (modo == TModoGuardado::Modificar && TieneCobrosTPV(query))
    throw std::runtime_error(TextoCobrosTPV("modificar"));
}

// Replaces the stored lines whole; the result is that of the insertion, without the deleted rows.
int TDocumentoTPV::GuardarLineas(TIBSQL& sql) {
  EliminarLineas(sql);
  return InsertarLineas(sql);
}

// An insert only adds to the balance and stores the payments. A modification replaces payments and
// due dates: the old ones are deleted first.
void TDocumentoTPV::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  if (modo == TModoGuardado::Insertar) {
    ActualizarSaldoCliente(sql);
    InsertarFormasPago(sql);
    return;
  }
  EliminarFormasPago(sql);
  InsertarFormasPago(sql);
  // Must come before the new due date is created: it finds the stored ones by the document's key
  // and takes their amounts off the balance, which ActualizarSaldoCliente then updates for the new
  // one.
  EliminarVencimientosTPV(sql);
  if (Datos().Cuenta != 0) {
    CrearVencimientoTPV(Datos().Cuenta);
    ActualizarSaldoCliente(sql);
  } else {
    // With no account the document keeps no due date, in memory either.
    QuitarVencimientoTPV();
  }
}

// Besides deleting the rows, the last step takes the due dates' movements off the customers'
// balances.
void TDocumentoTPV::EliminarSatelites(TIBSQL& sql) {
  EliminarLineas(sql);
  EliminarFormasPago(sql);
  EliminarVencimientosTPV(sql);
}

// Returns 0, after a notice, when a due date is already collected or remitted; otherwise what the
// base deletion returns. It needs an active transaction and a document read whole.
int TDocumentoTPV::Eliminar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  {
    // Checked before anything changes, so that a refusal leaves all as it was.
    TIBQuery query(sql.Database(), sql.Transaction());
    // The query runs in the transaction of `sql`, so it sees changes made there and not yet
    // committed.
    if (TieneCobrosTPV(query)) {
      Avisar(TNivelLog::Informacion, TextoCobrosTPV("eliminar"));
      return 0;
    }
  }
  return TDocumentoVenta::Eliminar(sql);
}

// The line knows its document before it joins the list. The list takes ownership, and the
// reference returned is to the line it holds.
TLineaVenta& TDocumentoTPV::NuevaLinea() {
  auto linea = std::make_unique<TLineaVenta>();
  linea->SetDocumento(this);
  return GetLineas()->Agregar(std::move(linea));
}

// Binds only the parameters the statement has, so statements with and without CAJA_ can share it.
// One that is missing or misspelt is skipped silently.
void TDocumentoTPV::EnlazarClaves(TIBCustomStatement& sentencia) const {
  const TCaja& caja = GetTurno().GetCaja();
  if (TParam* p = sentencia.FindParam(ColumnaNumero())) p->SetAsInteger(Datos().Numero);
  if (TParam* p = sentencia.FindParam("SERIE_")) p->SetAsInteger(caja.GetSerie().Datos().Serie);
  if (TParam* p = sentencia.FindParam("CAJA_")) p->SetAsInteger(caja.Datos().Caja);
}

// True when some due date has a movement numbered above 1 or is marked as remitted. Without
// movements MAX gives NULL, the comparison does not hold, and REMESADO alone decides.
bool TDocumentoTPV::TieneCobrosTPV(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText(std::string("SELECT VT.VENCIMIENTO_\n"
                                  "FROM VENCIMIENTOTPV VT\n"
                                  "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VT.VENCIMIENTO_\n"
                                  "WHERE VT.") +
                      ColumnaNumero() + "=:" + ColumnaNumero() +
                      " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_ AND\n"
                      "(((SELECT MAX(MC.NUMERO) FROM MOVIMIENTOCARTERA MC WHERE MC.VENCIMIENTO_=VT.VENCIMIENTO_)>1) OR "
                      "V.REMESADO='S')");
  EnlazarClaves(query);
  query.Open();
  const bool cobrados = !query.Eof();
  query.Close();
  return cobrados;
}

std::string TDocumentoTPV::TextoCobrosTPV(const char* operacion) const {
  char texto[160];
  // Series 3 and number 125 print as 0003/0000125. A text longer than the buffer is cut, not
  // overrun.
  std::snprintf(texto, sizeof texto, "No se puede %s %s %.4d/%.7d ya que tiene vencimientos cobrados y/o remesados",
                operacion, NombreDocumento(), GetTurno().GetCaja().GetSerie().Datos().Serie, Datos().Numero);
  return texto;
}

// Deletes the document's due dates with their movements and undoes the effect of these on the
// customers' debit and credit.
void TDocumentoTPV::EliminarVencimientosTPV(TIBSQL& sql) {
  struct TVencimientoGuardado {
    std::int32_t vencimiento;
    std::int32_t cliente;
    double debe, haber;
  };
  // The sums are gathered before anything is deleted, since they come from the movements that the
  // loop below removes. The left join also lists a due date without movements, so that it is
  // deleted too.
  std::vector<TVencimientoGuardado> guardados;
  {
    TIBQuery query(sql.Database(), sql.Transaction());
    query.SQL().SetText(
        std::string("SELECT VT.VENCIMIENTO_, VT.CLIENTE_, SUM(M.DEBE) AS DEBE, SUM(M.HABER) AS HABER\n"
                    "FROM VENCIMIENTOTPV VT LEFT JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=VT.VENCIMIENTO_\n"
                    "WHERE VT.") +
        ColumnaNumero() + "=:" + ColumnaNumero() +
        " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_\n"
        "GROUP BY VT.VENCIMIENTO_, VT.CLIENTE_");
    EnlazarClaves(query);
    for (query.Open(); !query.Eof(); query.Next())
      guardados.push_back({query.FieldByName("VENCIMIENTO_").AsInteger(), query.FieldByName("CLIENTE_").AsInteger(),
                           query.FieldByName("DEBE").AsDouble(), query.FieldByName("HABER").AsDouble()});
    query.Close();
  }
  if (guardados.empty()) return;
  // Children first: the movements, the links, then the due dates.
  for (const char* tabla : {"MOVIMIENTOCARTERA", "VENCIMIENTOTPV", "VENCIMIENTO"})
    for (const TVencimientoGuardado& g : guardados) {
      sql.Close();
      sql.SQL().SetText(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ = :VENCIMIENTO_");
      sql.ParamByName("VENCIMIENTO_").SetAsInteger(g.vencimiento);
      EjecutarSentencia(sql);
    }
  // One update per customer: due dates of 100/40 and 50/0 for the same one add up to 150/40, and
  // SumarDebeHaber receives -150 and -40.
  std::map<std::int32_t, std::pair<double, double>> porCliente;
  for (const TVencimientoGuardado& g : guardados) {
    porCliente[g.cliente].first += g.debe;
    porCliente[g.cliente].second += g.haber;
  }
  for (const auto& [cliente, suma] : porCliente) {
    // The document's own customer is updated through the object it already holds. A due date
    // stored under another number, as after a change of customer, goes through a temporary object
    // that carries just that number.
    if (cliente == GetCliente().Datos().Cliente) {
      GetCliente().SumarDebeHaber(sql, -suma.first, -suma.second);
      continue;
    }
    TCliente otro;
    otro.Datos().Cliente = cliente;
    otro.SumarDebeHaber(sql, -suma.first, -suma.second);
  }
}
