/*
 * Moves TicketBAI records between memory and their table. Declaracion ties the columns to the
 * fields, Columnas turns that declaration into a select list, and both the single loads (through
 * Cargar) and the page load select with it, while Insertar writes with a statement of its own. The
 * two wide result columns may come as raw bytes and are turned into valid UTF-8 on reading. How
 * the database declares them is kept in a cache shared by all records and guarded by a mutex.
 */
#include "business/documents/ticket_bai.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"
#include "platform/rtl/utf8.h"

namespace {

using T = TTicketBai;
using TC = TTipoColumna;

constexpr std::size_t kLongitudTextos = 254;
// Declaracion reads both columns through LeerUtf8. A column added here may arrive as raw bytes and
// needs the same reader.
constexpr const char* kColumnasAnchas[] = {"RESULTADO_ENVIO", "RESULTADO_VALIDACION"};

// A text read as bytes that should hold UTF-8.
void LeerUtf8(std::string& texto, const TValorCampo& v) { texto = SanitizeUtf8(TextoDeValor(v)); }

// The select expression of a wide column (`prefijo` and its name): its bytes
// when the database declares it UTF8, else the column, read in the connection's
// character set.
std::string ExpresionAncha(TIBQuery& query, const std::string& columna, const std::string& prefijo) {
  struct TForma {
    int tipo = 0;      // RDB$FIELD_TYPE: 261 blob
    int conjunto = 0;  // RDB$CHARACTER_SET_ID: 4 UTF8
    int longitud = 0;  // characters
  };
  static std::mutex mutex;
  // Entries are added but never changed or erased, and a std::map does not move its nodes when it
  // grows, so a pointer taken under the lock stays good after the lock is released.
  static std::map<std::string, std::map<std::string, TForma>> porBase;
  const std::string base = query.Database() != nullptr ? query.Database()->DatabaseName() : std::string();
  std::map<std::string, TForma>* formas = nullptr;
  {
    std::lock_guard<std::mutex> cierre(mutex);
    const auto it = porBase.find(base);
    if (it != porBase.end()) formas = &it->second;
  }
  // The system tables are read without holding the lock, so two threads may both read them for one
  // database; emplace keeps the entry stored first and both go on with that one.
  if (formas == nullptr) {
    std::map<std::string, TForma> leidas;
    // The caller's own query is used for this, so its text and any open result are lost.
    query.Close();
    query.SQL().SetText(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_SET_ID, F.RDB$CHARACTER_LENGTH "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = 'TICKETBAI'");
    query.Open();
    for (; !query.Eof(); query.Next())
      leidas[query.Fields(0).AsString()] = {query.Fields(1).AsInteger(), query.Fields(2).AsInteger(),
                                            query.Fields(3).AsInteger()};
    query.Close();
    std::lock_guard<std::mutex> cierre(mutex);
    formas = &porBase.emplace(base, std::move(leidas)).first->second;
  }
  const auto it = formas->find(columna);
  // A column that is missing from the system tables or declared in another character set is
  // selected as it stands.
  if (it == formas->end() || it->second.conjunto != 4) return prefijo + columna;
  // The server transliterates a blob it casts, so a text blob comes as the
  // longest string of bytes a row holds.
  const int bytes = it->second.tipo == 261 ? 32765 : 4 * it->second.longitud;
  // A UTF8 character takes up to 4 bytes, so RESULTADO_ENVIO declared with 100 characters and
  // prefix "T." gives CAST(T.RESULTADO_ENVIO AS VARCHAR(400) CHARACTER SET OCTETS) AS
  // RESULTADO_ENVIO. The alias restores the name the declaration looks for, which a cast would
  // lose.
  return "CAST(" + prefijo + columna + " AS VARCHAR(" + std::to_string(bytes) + ") CHARACTER SET OCTETS) AS " + columna;
}

}  // namespace

const TRegistro<TTicketBai>& TTicketBai::Declaracion() {
  using D = TDatosTicketBai;
  static const auto d =
      TRegistro<T>({.nombre = "TicketBai", .codigoEntidad = "TICKETBAI"}, "TICKETBAI")
          .ClaveEntera("TICKETBAI_ID", &D::TicketBaiId)
          .FechaHora("FECHA_TICKETBAI", &D::FechaTicketBai)
          .Texto("TIPO_DOC", &D::TipoDoc)
          .Entero("SERIE_", &D::Serie)
          .Entero("NUMERO_", &D::Numero)
          .FechaHora("FECHA_DOC", &D::FechaDoc)
          .Texto("SIGNATURE_VALUE", &D::SignatureValue)
          .Propia(
              "QR", TC::Blob,
              [](T& t, const TValorCampo& v) {
                const std::string bytes = TextoDeValor(v);
                // Dropping the image matters when a record is loaded again: otherwise the QR of
                // the earlier row would remain.
                if (bytes.empty()) {
                  t.FQr.reset();
                  return;
                }
                t.SetQr(PictureFromStream(bytes));
              },
              [](const T& t) { return t.FQr && !t.FQr->Data().empty() ? TValorCampo(t.FQr->Data()) : TValorCampo(); })
          .Texto("QR_DATA", &D::QrData)
          .Texto("IDTBAI", &D::IdTbai)
          .Propia(
              "RESULTADO_ENVIO", TC::Texto,
              [](T& t, const TValorCampo& v) { LeerUtf8(t.Datos().ResultadoEnvio, v); }, [](const T&) { return TValorCampo(); })
          .SoloLectura()
          .Texto("ESTADO_ENVIO", &D::EstadoEnvio).SoloLectura()
          .FechaHora("FECHA_ENVIO", &D::FechaEnvio).SoloLectura()
          .Propia(
              "RESULTADO_VALIDACION", TC::Texto,
              [](T& t, const TValorCampo& v) { LeerUtf8(t.Datos().ResultadoValidacion, v); },
              [](const T&) { return TValorCampo(); })
          .SoloLectura()
          .FechaHora("FECHA_VALIDACION", &D::FechaValidacion).SoloLectura();
  return d;
}

// Within a constructor the virtual call resolves to this class's own Limpiar.
TTicketBai::TTicketBai() { Limpiar(); }

TTicketBai::~TTicketBai() = default;

void TTicketBai::Limpiar() {
  TDatosTicketBai& d = Datos();
  // Copied before the reset, since the three fields that stay are put back from it. ResultadoEnvio
  // and EstadoEnvio are not among them and go blank.
  const TDatosTicketBai antes = d;
  d = TDatosTicketBai{};
  d.FechaEnvio = antes.FechaEnvio;
  d.ResultadoValidacion = antes.ResultadoValidacion;
  d.FechaValidacion = antes.FechaValidacion;
  FQr.reset();
}

void TTicketBai::SetQr(const TPicture& qr) {
  // Assigning into the existing picture keeps a pointer obtained from GetQr valid; Limpiar, or
  // loading a row without a QR, ends its life.
  if (FQr)
    *FQr = qr;
  else
    FQr = std::make_unique<TPicture>(qr);
}

void TTicketBai::LeerDeDataSet(TIBCustomStatement& dataset) {
  LimpiarErrorLectura();
  Declaracion().Leer(*this, dataset);
}

int TTicketBai::Insertar(TIBSQL& sql) {
  const TDatosTicketBai& d = Datos();
  sql.Close();
  sql.SQL().Clear();
  // The key and the sending and validation columns are not listed: their values are left to the
  // database.
  sql.SQL().Add(
      "INSERT INTO TICKETBAI (FECHA_TICKETBAI, TIPO_DOC, SERIE_, NUMERO_, FECHA_DOC, SIGNATURE_VALUE, QR_DATA, IDTBAI, "
      "QR)");
  sql.SQL().Add(
      "VALUES (:FECHA_TICKETBAI, :TIPO_DOC, :SERIE_, :NUMERO_, :FECHA_DOC, :SIGNATURE_VALUE, :QR_DATA, :IDTBAI, :QR)");
  // One statement: the key read back is this row's, whatever other connections
  // insert meanwhile.
  sql.SQL().Add("RETURNING TICKETBAI_ID");
  sql.ParamByName("FECHA_TICKETBAI").SetAsDateTime(RelojActual().Now());
  sql.ParamByName("TIPO_DOC").SetAsString(d.TipoDoc);
  sql.ParamByName("SERIE_").SetAsInteger(d.Serie);
  sql.ParamByName("NUMERO_").SetAsInteger(d.Numero);
  sql.ParamByName("FECHA_DOC").SetAsDateTime(d.FechaDoc);
  // The cut applies to the bound value; the record in memory keeps its full text.
  sql.ParamByName("SIGNATURE_VALUE").SetAsString(LeftStr(d.SignatureValue, kLongitudTextos));
  sql.ParamByName("QR_DATA").SetAsString(LeftStr(d.QrData, kLongitudTextos));
  sql.ParamByName("IDTBAI").SetAsString(LeftStr(d.IdTbai, kLongitudTextos));
  if (FQr && !FQr->Data().empty())
    sql.ParamByName("QR").SetAsBlob(FQr->Data());
  else
    sql.ParamByName("QR").Clear();
  sql.ExecQuery();
  // The returned key has to be read before Close ends the result. If ExecQuery raises, neither the
  // key nor the flags have changed.
  Datos().TicketBaiId = sql.FieldByName("TICKETBAI_ID").AsInteger();
  sql.Close();
  MarcarGuardado();
  return 1;  // an INSERT … VALUES that did not raise wrote its row
}

std::string TTicketBai::Columnas(TIBQuery& query, const std::string& alias) {
  const std::string prefijo = alias.empty() ? alias : alias + ".";
  std::string columnas;
  for (const TColumna& c : Declaracion().Columnas()) {
    std::string expresion = prefijo + c.nombre;
    for (const char* ancha : kColumnasAnchas)
      if (c.nombre == ancha) expresion = ExpresionAncha(query, c.nombre, prefijo);
    columnas += (columnas.empty() ? "" : ", ") + expresion;
  }
  return columnas;
}

std::string TTicketBai::SqlFila(TIBQuery& query) { return "SELECT " + Columnas(query, "") + " FROM TICKETBAI "; }

int TTicketBai::Cargar(TIBQuery& query, const std::string& donde) {
  // Built before the query takes its own text, because ExpresionAncha may run its system-table
  // statement on this same query.
  const std::string select = SqlFila(query);
  query.Close();
  query.SQL().SetText(select + "WHERE " + donde);
  // The parameters in the condition take their values from this record, so the key, or the kind,
  // series and number, must be set before the load.
  Declaracion().Enlazar(*this, query);
  return LeerPrimeraFila(query);
}

TObjetoGestion::TFilaPagina TTicketBai::FilaPagina(TIBQuery& query) const { return {SqlFila(query), {"TICKETBAI_ID"}}; }

int TTicketBai::CargarPagina(TIBQuery& query, std::span<TTicketBai* const> tickets) {
  struct TBanderas {
    bool nuevo, modificado, cargado;
  };
  // The flags are noted before ConsultarPagina and put back afterwards on the records found, so
  // the page load leaves them as the caller had them. The notes, the results and the tickets share
  // one index.
  std::vector<TBanderas> banderas;
  banderas.reserve(tickets.size());
  for (const TTicketBai* t : tickets) banderas.push_back({t->GetNuevo(), t->GetModificado(), t->GetCargado()});
  const std::vector<TObjetoGestion*> objetos(tickets.begin(), tickets.end());
  const std::vector<bool> hallados = ConsultarPagina(query, objetos);
  int encontrados = 0;
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    if (!hallados[i]) continue;
    ++encontrados;
    tickets[i]->SetNuevo(banderas[i].nuevo);
    tickets[i]->SetModificado(banderas[i].modificado);
    tickets[i]->SetCargado(banderas[i].cargado);
  }
  return encontrados;
}

int TTicketBai::Consultar(TIBQuery& query) { return Cargar(query, "TICKETBAI_ID =:TICKETBAI_ID"); }

int TTicketBai::ConsultarPorDocumento(TIBQuery& query) {
  return Cargar(query, "TIPO_DOC = :TIPO_DOC AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
}
