/*
 * Carries what document kinds share: saving, the signature, the attachments and the TicketBAI
 * record. Guardar computes the totals first and then inserts or modifies according to FNuevo.
 * Signature values pass through the same conversions whether they come from a row or go to a
 * parameter. A TicketBAI record is read for one document by its id, or for a page together; either
 * way the document drops its old record first and takes the new one only after the read has
 * succeeded.
 */
#include "business/documents/documento.h"

#include <cmath>
#include <cstdio>

#include "business/core/bloqueo.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/registro_documento.h"
#include "business/documents/ticket_bai.h"
#include "business/parties/contacto.h"
#include "platform/db/ib_error.h"

TDocumento::TDocumento() : FSerie(std::make_unique<TSerie>()) {}

TDocumento::~TDocumento() = default;

// Creates the contact on first request, even on a const document, so callers get a valid reference
// and documents that never ask hold none.
TContactoCliente& TDocumento::GetContacto() const {
  if (!FContacto) FContacto = std::make_unique<TContactoCliente>();
  return *FContacto;
}

void TDocumento::CalcularTotales(TIBQuery&) {}
std::string TDocumento::GetDescripcion() const { return {}; }

// Series 3 and number 125 under the title "Vale" give "Vale : 0003/0000125". The buffer holds 95
// characters and longer text is cut.
std::string TDocumento::DescripcionNumerada(const char* titulo) const {
  char texto[96];
  std::snprintf(texto, sizeof texto, "%s : %.4d/%.7d", titulo, FSerie->Datos().Serie, Datos().Numero);
  return texto;
}
int TDocumento::ActualizarValidado(TIBSQL&) { return 0; }

int TDocumento::Guardar(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  TIBQuery query(sql.Database(), sql.Transaction());
  // Must precede the write, which stores the totals it leaves in the document.
  CalcularTotales(query);
  return FNuevo ? Insertar(sql) : Modificar(sql);
}

void TDocumento::SetFirma(const TPicture& firma) {
  if (FFirma)
    *FFirma = firma;
  else
    FFirma = std::make_unique<TPicture>(firma);
}

// Without a signature it returns early, so a date held alone stays.
void TDocumento::LimpiarFirma() {
  if (!FFirma) return;
  FFirma.reset();
  FFechaFirma = 0;
}

// An image without bytes is stored as NULL, just like no signature.
TValorCampo TDocumento::ValorFirma() const {
  if (!FFirma || FFirma->Data().empty()) return {};
  return FFirma->Data();
}

// Only the whole days decide: 0.75, a time without a day, gives NULL, while 45000.5 is kept with
// its time.
TValorCampo TDocumento::ValorFechaFirma() const {
  if (std::trunc(FFechaFirma) <= 0) return {};
  return FFechaFirma;
}

void TDocumento::LeerValorFirma(const TValorCampo& valor) {
  if (EsNulo(valor))
    FFirma.reset();
  else
    SetFirma(PictureFromStream(TextoDeValor(valor)));
}

// Unlike the signature, a NULL date leaves the earlier date in place.
void TDocumento::LeerValorFechaFirma(const TValorCampo& valor) {
  if (!EsNulo(valor)) FFechaFirma = DobleDeValor(valor);
}

void TDocumento::LeerFirma(TIBCustomStatement& dataset, const std::string& columnaFirma,
                           const std::string& columnaFecha) {
  // A column absent from the row leaves its value untouched, whereas a NULL signature removes the
  // one held.
  if (const TField* firma = dataset.FindField(columnaFirma)) LeerValorFirma(LeerCampo(*firma, TTipoColumna::Blob));
  if (const TField* fecha = dataset.FindField(columnaFecha)) LeerValorFechaFirma(LeerCampo(*fecha, TTipoColumna::FechaHora));
}

void TDocumento::GuardarFirma(TIBCustomStatement& statement, const std::string& parametroFirma,
                              const std::string& parametroFecha) const {
  EnlazarCampo(statement.ParamByName(parametroFirma), ValorFirma(), TTipoColumna::Blob);
  EnlazarCampo(statement.ParamByName(parametroFecha), ValorFechaFirma(), TTipoColumna::FechaHora);
}

void TDocumento::CrearFicheros(std::string tabla) {
  // The key is worked out when asked for, so a series or number assigned later is still picked up.
  // The function holds this document's address.
  FFicheros = std::make_unique<TConjuntoFicherosDocumento>(
      [this] { return TClaveDocumento{Datos().Tipo, FSerie->Datos().Serie, Datos().Numero}; }, std::move(tabla));
}

int TDocumento::GuardarTicketBai(TIBSQL& sql) {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  // A kind that declares no "ticketbai" partial write answers 0 and writes nothing.
  if (d == nullptr || d->EscrituraParcial("ticketbai") == nullptr) return 0;
  return EscribirParcial(sql, "ticketbai");
}

int TDocumento::CargarTicketBaiSiHay(TIBQuery& query) {
  try {
    return CargarTicketBai(query);
  } catch (const EIBError& e) {
    // Only an unknown table counts as having no record; other database errors go on to the caller.
    if (!e.HasGdsCode(kGdsTablaDesconocida)) throw;
    return 0;
  }
}

int TDocumento::CargarTicketBai(TIBQuery& query) {
  FTicketBai.reset();
  if (Datos().TicketBaiId < 1) return 0;
  // Held only once loaded: a failed load leaves the document without one.
  auto ticketBai = std::make_unique<TTicketBai>();
  ticketBai->Datos().TicketBaiId = Datos().TicketBaiId;
  const int encontrados = ticketBai->Consultar(query);
  FTicketBai = std::move(ticketBai);
  return encontrados;
}

namespace {

// The records of `con` (`registros`, in their order) read from the rows of
// their documents' header table joined to TICKETBAI, walked by `recorrido`.
int LeerTicketBaiRecorrido(TIBQuery& query, std::span<TDocumento* const> con, std::span<TTicketBai* const> registros,
                           TRecorridoTramos& recorrido) {
  // Needs at least one document: the first one's declaration and variant name the header table for
  // the whole page.
  const TClavesPagina claves = ClavesPagina(con);
  std::vector<std::string> columnas, campos;
  std::string select = "SELECT " + TTicketBai::Columnas(query, "TB");
  for (const std::string& c : claves.columnas) {
    columnas.push_back("H." + c);
    campos.push_back("PAG_" + c);
    // The PAG_ alias keeps the header's key columns apart from the record's columns, and the owner
    // look-up finds them by it.
    select += ", H." + c + " AS PAG_" + c;
  }
  select += " FROM " + con.front()->DeclaracionDocumento()->Tabla(con.front()->Variante()) +
            " H JOIN TICKETBAI TB ON TB.TICKETBAI_ID = H.TICKETBAI_ID";
  const TPaginaClaves pagina(columnas, claves.valores, campos);
  int encontrados = 0;
  recorrido.Filas(query, columnas, campos, select, "WHERE", TRecorridoTramos::Orden(columnas),
                  [&](TIBCustomStatement& fila) {
                    // Documents that share a key each get the row read into their own record, and
                    // each counts as found.
                    for (const int i : pagina.Duenos(fila)) {
                      registros[static_cast<std::size_t>(i)]->LeerDeDataSet(fila);
                      ++encontrados;
                    }
                  });
  return encontrados;
}

}  // namespace

int TDocumento::CargarTicketBaiPagina(TIBQuery& query, std::span<TDocumento* const> documentos,
                                      TRecorridoTramos* recorrido) {
  std::vector<TDocumento*> con;
  std::vector<std::unique_ptr<TTicketBai>> registros;
  std::vector<TTicketBai*> claves;
  for (TDocumento* documento : documentos) {
    // Done before the id is checked, so a document without an id also loses its old record.
    documento->FTicketBai.reset();
    if (documento->Datos().TicketBaiId < 1) continue;
    con.push_back(documento);
    // The raw pointer stays valid while the vector grows, because only the owning pointers move.
    // The three lists stay parallel: position i is the same document in each.
    claves.push_back(registros.emplace_back(std::make_unique<TTicketBai>()).get());
    claves.back()->Datos().TicketBaiId = documento->Datos().TicketBaiId;
  }
  if (con.empty()) return 0;
  int encontrados = 0;
  try {
    encontrados = recorrido != nullptr ? LeerTicketBaiRecorrido(query, con, claves, *recorrido)
                                       : TTicketBai::CargarPagina(query, claves);
  } catch (const EIBError& e) {
    if (!e.HasGdsCode(kGdsTablaDesconocida)) throw;
    // The new records are discarded and the documents, already reset, remain without one.
    return 0;
  }
  // Held only once loaded, found or not, as CargarTicketBai holds them.
  for (std::size_t i = 0; i < con.size(); ++i) con[i]->FTicketBai = std::move(registros[i]);
  return encontrados;
}

std::vector<TLineaPuntos> TDocumento::LineasPuntos() const { return {}; }
