// TTicketBai: the TicketBAI record of a registered document (table TICKETBAI,
// integer key TICKETBAI_ID that the database gives): the document it names (kind
// "TI" ticket or "FT" point-of-sale invoice, series, number, date), what the
// registration produced (signature value, QR data and image, TicketBAI id) and the
// state of its sending and validation, which the record only reads.
//
// Documents load their record by key (Consultar) and own it. Insertar writes one
// row and takes the key of that row (RETURNING); the signature value, QR data and
// TicketBAI id are cut to 254 characters, and a record without a QR image stores
// QR as NULL. A row whose QR is NULL or empty loads with no image. The two results
// of the tax authority are read so that no character fails the load: a column the
// database declares UTF8 is selected as bytes and decoded here (its character set
// is read once per database from the system tables). Eliminar and Modificar write
// nothing; only Insertar changes the flags. Nothing is caught.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/picture.h"

struct TDatosTicketBai {
  std::int32_t TicketBaiId = 0;
  TDateTime FechaTicketBai = 0;
  std::string TipoDoc;
  std::int32_t Serie = 0;
  std::int32_t Numero = 0;
  TDateTime FechaDoc = 0;
  std::string SignatureValue;
  std::string QrData;
  std::string IdTbai;
  std::string ResultadoEnvio;
  std::string EstadoEnvio;
  TDateTime FechaEnvio = 0;
  std::string ResultadoValidacion;
  TDateTime FechaValidacion = 0;
};

class TTicketBai : public TObjetoDeclarado<TTicketBai, TDatosTicketBai> {
 public:
  static const TRegistro<TTicketBai>& Declaracion();

  TTicketBai();
  ~TTicketBai() override;

  // The key, the document's fields, the texts but the validation's and the QR
  // image go; the sending date and the validation's result and date stay, and so
  // do the flags.
  void Limpiar() override;
  // Every column, without touching the flags.
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  int Insertar(TIBSQL& sql) override;
  // By key; 0 leaves the record as it was.
  int Consultar(TIBQuery& query) override;
  // By TIPO_DOC, SERIE_ and NUMERO_; 0 leaves the record as it was.
  int ConsultarPorDocumento(TIBQuery& query);
  // Each of `tickets` by its key, in one statement per slice of keys
  // (ConsultarPagina); one not found is left as it was, and, as Consultar, the
  // load sets no flag. Returns the records found.
  static int CargarPagina(TIBQuery& query, std::span<TTicketBai* const> tickets);
  // Every column, each prefixed by `alias` and a dot (none when empty), the wide
  // ones as bytes where the database declares them UTF8: the select list of a
  // statement that reads the records joined to other tables.
  static std::string Columnas(TIBQuery& query, const std::string& alias);
  int Eliminar(TIBSQL&) override { return 0; }
  int Modificar(TIBSQL&) override { return 0; }

  // The QR image; null when the record has none.
  const TPicture* GetQr() const { return FQr.get(); }
  void SetQr(const TPicture& qr);

 private:
  // Reads the row of `donde` (a WHERE over the record's own parameters).
  int Cargar(TIBQuery& query, const std::string& donde);
  // "SELECT <Columnas> FROM TICKETBAI ".
  static std::string SqlFila(TIBQuery& query);

  using TObjetoGestion::FilaPagina;
  // The page's statement: SqlFila's, by TICKETBAI_ID.
  TFilaPagina FilaPagina(TIBQuery& query) const override;

  std::unique_ptr<TPicture> FQr;
};
