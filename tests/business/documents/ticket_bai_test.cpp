// TicketBAI records in a company database made by erp/.
#include "business/documents/ticket_bai.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "business/pos/ticket.h"
#include "platform/rtl/clock.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/business/empresa_test.h"
#include "tests/support/manual_clock.h"

namespace {

using TicketBaiTest = TEmpresaTest;

// A record of ticket 25 of series 1.
std::unique_ptr<TTicketBai> Registro(std::int32_t numero = 25) {
  // The key is left unset because Insertar fills it in. Tests change single fields afterwards, and
  // the fixed date and texts let them compare with literals.
  auto r = std::make_unique<TTicketBai>();
  TTicketBai& t = *r;
  t.Datos().TipoDoc = "TI";
  t.Datos().Serie = 1;
  t.Datos().Numero = numero;
  t.Datos().FechaDoc = EncodeDateTime({2024, 3, 10, 14, 35, 0, 0});
  t.Datos().SignatureValue = "FIRMA";
  t.Datos().QrData = "https://tbai.example/qr?id=1";
  t.Datos().IdTbai = "TBAI-B00000001-100324-ABC-123";
  return r;
}

// Loads into a fresh object, so what is compared comes from the row and not from the object that
// wrote it. If the load fails, the test is marked as failed but still gets the record back.
std::unique_ptr<TTicketBai> Leido(TIBQuery& query, std::int32_t id) {
  auto t = std::make_unique<TTicketBai>();
  t->Datos().TicketBaiId = id;
  EXPECT_EQ(t->Consultar(query), 1);
  return t;
}

TEST_F(TicketBaiTest, TheThreeTextsAreCutTo254CharactersNeverInsideACharacter) {
  // The text has 256 characters, and its é fills bytes 254 and 255. A cut at 254 bytes would keep
  // half of it; a cut at 254 characters keeps it whole and drops ñ and ü.
  const std::string largo = std::string(253, 'a') + "éñü";  // the 254th character takes two bytes
  struct Caso {
    std::string escrito, guardado;
  };
  const Caso casos[] = {{largo, std::string(253, 'a') + "é"}, {"corta ñ", "corta ñ"}, {"", ""}};
  for (const Caso& c : casos) {
    auto r = Registro();
    TTicketBai& t = *r;
    // All three fields get the same text, so one case checks the limit on each of them.
    t.Datos().SignatureValue = t.Datos().QrData = t.Datos().IdTbai = c.escrito;
    t.Insertar(Sql());
    const auto leidoP = Leido(Query(), t.Datos().TicketBaiId);
    const TTicketBai& leido = *leidoP;
    EXPECT_EQ(leido.Datos().SignatureValue, c.guardado);
    EXPECT_EQ(leido.Datos().QrData, c.guardado);
    EXPECT_EQ(leido.Datos().IdTbai, c.guardado);
  }
}

TEST_F(TicketBaiTest, AnInsertTakesItsRowsKeyAndTheMomentOfTheWrite) {
  // The clock stands at a known moment while the scope object lives, so the date written to the
  // row can be compared exactly.
  TManualClock reloj(EncodeDateTime({2024, 3, 11, 9, 0, 0, 0}));
  TAmbitoReloj ambito(reloj);
  auto r = Registro();
  TTicketBai& t = *r;
  t.Datos().FechaTicketBai = EncodeDateTime({2000, 1, 1, 0, 0, 0, 0});
  // Moves the generator 40 ahead, so a key above 40 shows that it was taken from there. The
  // generator does not go back on a rollback, so the test asks for "greater than" and not for one
  // exact key.
  Exec("SELECT GEN_ID(GEN_TICKETBAI_ID, 40) FROM RDB$DATABASE");
  EXPECT_EQ(t.Insertar(Sql()), 1);
  EXPECT_GT(t.Datos().TicketBaiId, 40);
  EXPECT_FALSE(t.GetNuevo() || t.GetModificado() || t.GetCargado());
  EXPECT_EQ(t.Datos().FechaTicketBai, EncodeDateTime({2000, 1, 1, 0, 0, 0, 0})) << "the record's own stays";
  // The row carries the clock's moment, not the 2000 date set on the record. After an insert the
  // two differ until the record is loaded again.
  EXPECT_EQ(Filas("SELECT TICKETBAI_ID, FECHA_TICKETBAI, TIPO_DOC, SERIE_, NUMERO_, QR FROM TICKETBAI"),
            (TFilas{{std::to_string(t.Datos().TicketBaiId), "11/03/2024 09:00:00", "TI", "1", "25", "NULL"}}));

  // Without a QR image it loads with none; neither Modificar nor Eliminar writes.
  const auto leidoP = Leido(Query(), t.Datos().TicketBaiId);
  TTicketBai& leido = *leidoP;
  EXPECT_EQ(leido.GetQr(), nullptr);
  EXPECT_EQ(leido.Datos().IdTbai, "TBAI-B00000001-100324-ABC-123");
  EXPECT_FALSE(leido.GetCargado()) << "a load sets no flag";
  // Once stored, a record cannot be changed through its class: both calls return 0 and the row
  // keeps its first identifier.
  leido.Datos().IdTbai = "otro";
  EXPECT_EQ(leido.Modificar(Sql()), 0);
  EXPECT_EQ(leido.Eliminar(Sql()), 0);
  EXPECT_EQ(Filas("SELECT IDTBAI FROM TICKETBAI"), (TFilas{{"TBAI-B00000001-100324-ABC-123"}}));
}

TEST_F(TicketBaiTest, TheQrImageGoesAndComesBackAndASecondLoadReusesIt) {
  std::map<std::string, std::int32_t> ids;
  // Two formats are stored, so the second load has to change the image's format as well as its
  // bytes.
  for (const auto& [nombre, bytes] : {std::pair{"png", kFirmaPng}, std::pair{"jpeg", kFirmaJpeg}}) {
    auto r = Registro();
    TTicketBai& t = *r;
    t.SetQr(PictureFromStream(bytes));
    t.Insertar(Sql());
    ids[nombre] = t.Datos().TicketBaiId;
  }
  const auto leidoP = Leido(Query(), ids["png"]);
  TTicketBai& t = *leidoP;
  ASSERT_NE(t.GetQr(), nullptr);
  EXPECT_EQ(t.GetQr()->Format(), TPictureFormat::Png);
  EXPECT_EQ(t.GetQr()->Data(), kFirmaPng);
  // Kept to compare identity later. The record owns the image, so this pointer holds only until
  // the record drops it, which Limpiar does below.
  const TPicture* imagen = t.GetQr();
  // The same object now loads the other key. Its image is refilled in place, so a pointer taken
  // earlier stays valid but shows the JPEG instead of the PNG.
  t.Datos().TicketBaiId = ids["jpeg"];
  EXPECT_EQ(t.Consultar(Query()), 1);
  EXPECT_EQ(t.GetQr(), imagen) << "the same image object";
  EXPECT_EQ(t.GetQr()->Format(), TPictureFormat::Jpeg);
  EXPECT_EQ(t.GetQr()->Data(), kFirmaJpeg);

  // A missing key changes nothing.
  t.Datos().TicketBaiId = 9999;
  // A key without a row returns 0 and leaves the key asked for, the image and the texts as they
  // were; callers have to look at the result, not at the fields.
  EXPECT_EQ(t.Consultar(Query()), 0);
  EXPECT_EQ(t.Datos().TicketBaiId, 9999);
  EXPECT_EQ(t.GetQr(), imagen);
  EXPECT_EQ(t.Datos().SignatureValue, "FIRMA");

  // Limpiar frees it; the next read makes another; an empty QR loads as none.
  t.Limpiar();
  EXPECT_EQ(t.GetQr(), nullptr);
  EXPECT_EQ(t.Datos().TicketBaiId, 0);
  t.Datos().TicketBaiId = ids["png"];
  t.Consultar(Query());
  ASSERT_NE(t.GetQr(), nullptr);
  // The column becomes empty rather than NULL, and the object still holds the image of the
  // previous load, so the next read must drop that image.
  Exec("UPDATE TICKETBAI SET QR = x'' WHERE TICKETBAI_ID = " + std::to_string(ids["png"]));
  t.Consultar(Query());
  EXPECT_EQ(t.GetQr(), nullptr);
}

TEST_F(TicketBaiTest, ARecordIsFoundByItsDocument) {
  // The neighbours 24 and 26 share type and series, so only a search that also uses the number
  // finds 25. The later search for "FT" shows that the type counts too.
  for (std::int32_t numero : {24, 25, 26}) Registro(numero)->Insertar(Sql());
  TTicketBai t;
  t.Datos().TipoDoc = "TI";
  t.Datos().Serie = 1;
  t.Datos().Numero = 25;
  EXPECT_EQ(t.ConsultarPorDocumento(Query()), 1);
  EXPECT_EQ(t.Datos().Numero, 25);
  EXPECT_GT(t.Datos().TicketBaiId, 0);
  t.Datos().TipoDoc = "FT";
  EXPECT_EQ(t.ConsultarPorDocumento(Query()), 0);
}

TEST_F(TicketBaiTest, ResultsOutsideTheConnectionsCharacterSetLoad) {
  auto r = Registro();
  TTicketBai& t = *r;
  t.Insertar(Sql());
  // "✓ 東京 €" in UTF-8, written as bytes: the connection's WIN1252 has no ✓ nor 東京.
  Exec("UPDATE TICKETBAI SET RESULTADO_ENVIO = CAST(x'E29C9320E69DB1E4BAAC20E282AC' AS VARCHAR(20) CHARACTER SET "
       "UTF8), RESULTADO_VALIDACION = 'Válido', ESTADO_ENVIO = 'OK'");
  // The load runs over the same WIN1252 connection and must still return each character in UTF-8.
  // "Válido" does fit that character set, so both ways of reading meet in one record.
  const auto leidoP = Leido(Query(), t.Datos().TicketBaiId);
    const TTicketBai& leido = *leidoP;
  EXPECT_EQ(leido.Datos().ResultadoEnvio, "✓ 東京 €");
  EXPECT_EQ(leido.Datos().ResultadoValidacion, "Válido");
  EXPECT_EQ(leido.Datos().EstadoEnvio, "OK");
}

// A page loads each record as its single load does, the wide results as bytes
// where the database declares them UTF8; a key named twice fills both, a key
// without a row leaves its record as it was, and no flag moves.
TEST_F(TicketBaiTest, APageLoadsEachRecordAsItsSingleLoad) {
  // One record has an image and results and the other has neither, so the page meets both filled
  // and empty columns.
  auto con = Registro(24), sin = Registro(25);
  con->SetQr(PictureFromStream(kFirmaPng));
  con->Insertar(Sql());
  sin->Insertar(Sql());
  Exec("UPDATE TICKETBAI SET RESULTADO_ENVIO = CAST(x'E29C9320E69DB1E4BAAC' AS VARCHAR(20) CHARACTER SET UTF8), "
       "ESTADO_ENVIO = 'OK', RESULTADO_VALIDACION = 'Válido' WHERE TICKETBAI_ID = " +
       std::to_string(con->Datos().TicketBaiId));
  // Four requests for two rows: the first key comes twice, and the last one lies 1000 above a real
  // key and has no row.
  const std::int32_t ids[] = {con->Datos().TicketBaiId, sin->Datos().TicketBaiId, con->Datos().TicketBaiId,
                              sin->Datos().TicketBaiId + 1000};
  std::vector<std::unique_ptr<TTicketBai>> pagina;
  std::vector<TTicketBai*> punteros;
  // One vector owns the records and the other only points to them. Growing the owner moves its
  // pointers, not the records, so the plain pointers stay valid. "ANTES" marks a record that no
  // load has touched.
  for (const std::int32_t id : ids) {
    punteros.push_back(pagina.emplace_back(std::make_unique<TTicketBai>()).get());
    punteros.back()->Datos().TicketBaiId = id;
    punteros.back()->Datos().IdTbai = "ANTES";
  }
  // The result counts records filled, not rows read: two rows fill three records, because one key
  // was given twice.
  EXPECT_EQ(TTicketBai::CargarPagina(Query(), punteros), 3);
  // Stops before the fourth record, which has no row to compare with and is checked after the
  // loop.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto solo = Leido(Query(), ids[i]);
    const TTicketBai& p = *pagina[i];
    EXPECT_EQ(p.Datos().Numero, solo->Datos().Numero);
    EXPECT_EQ(p.Datos().IdTbai, solo->Datos().IdTbai);
    EXPECT_EQ(p.Datos().FechaDoc, solo->Datos().FechaDoc);
    EXPECT_EQ(p.Datos().ResultadoEnvio, solo->Datos().ResultadoEnvio);
    EXPECT_EQ(p.Datos().EstadoEnvio, solo->Datos().EstadoEnvio);
    EXPECT_EQ(p.Datos().ResultadoValidacion, solo->Datos().ResultadoValidacion);
    // A missing image counts as empty bytes, so an image present on one side only is still
    // reported.
    EXPECT_EQ(p.GetQr() != nullptr ? p.GetQr()->Data() : "", solo->GetQr() != nullptr ? solo->GetQr()->Data() : "");
    EXPECT_TRUE(p.GetNuevo() && !p.GetModificado() && !p.GetCargado()) << "a load sets no flag";
  }
  EXPECT_EQ(pagina[0]->Datos().ResultadoEnvio, "✓ 東京");
  ASSERT_NE(pagina[0]->GetQr(), nullptr);
  EXPECT_EQ(pagina[1]->GetQr(), nullptr);
  EXPECT_EQ(pagina[3]->Datos().IdTbai, "ANTES");
}

TEST_F(TicketBaiTest, ADocumentLoadsAndOwnsItsRecord) {
  const auto registro = Registro();
  registro->Insertar(Sql());
  auto ticket = std::make_unique<TTicket>();
  // Without a key on the ticket nothing is read: the result is 0 and no record is created. Once
  // the key is set, the same call returns 1 and the ticket holds the record.
  EXPECT_EQ(ticket->CargarTicketBai(Query()), 0);
  EXPECT_EQ(ticket->GetTicketBai(), nullptr);
  ticket->Datos().TicketBaiId = registro->Datos().TicketBaiId;
  EXPECT_EQ(ticket->CargarTicketBai(Query()), 1);
  ASSERT_NE(ticket->GetTicketBai(), nullptr);
  EXPECT_EQ(ticket->GetTicketBai()->Datos().IdTbai, "TBAI-B00000001-100324-ABC-123");
  ticket.reset();  // frees the record
}

// Two connections insert at the same moment: every record takes the key of its
// own row, never the other's.
TEST_F(TicketBaiTest, ConcurrentInsertsEachTakeTheirOwnRowsKey) {
  // Ends the fixture's transaction before the threads commit through connections of their own; the
  // one begun after the joins can then see their rows.
  db_->Transaction().Commit();
  constexpr int kPorConexion = 200;
  // Both slots exist before the threads start and each thread appends only to its own, so no lock
  // is needed.
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> tomados(2);  // key, number
  std::vector<std::thread> hilos;
  for (int c = 0; c < 2; ++c) {
    hilos.emplace_back([&, c] {
      // Each thread has its own connection, transaction and statement. They are declared in the
      // order of their dependence, so they are destroyed in reverse, the connection last.
      const std::unique_ptr<TIBDatabase> bd = db_->Connect();
      TIBTransaction tr(bd.get());
      TIBSQL sql(bd.get(), &tr);
      tr.StartTransaction();
      for (int i = 0; i < kPorConexion; ++i) {
        // The first thread uses numbers 0 to 199 and the second 1000 to 1199, so a number tells
        // which insert made the row.
        auto r = Registro(c * 1000 + i);
        TTicketBai& t = *r;
        t.Insertar(sql);
        tomados[static_cast<std::size_t>(c)].emplace_back(t.Datos().TicketBaiId, t.Datos().Numero);
      }
      tr.Commit();
    });
  }
  for (std::thread& h : hilos) h.join();
  db_->Transaction().StartTransaction();
  std::map<std::string, std::string> porClave;
  for (const auto& fila : Filas("SELECT TICKETBAI_ID, NUMERO_ FROM TICKETBAI")) porClave[fila[0]] = fila[1];
  // The map is keyed by the row's key, so 400 entries mean 400 different keys.
  EXPECT_EQ(porClave.size(), 2u * kPorConexion);
  // Each key that a record took must lead to the row with that record's number; a key taken from
  // the other connection's insert would lead to a different number.
  for (const auto& conexion : tomados)
    for (const auto& [id, numero] : conexion) EXPECT_EQ(porClave[std::to_string(id)], std::to_string(numero));
  // These rows were committed, so a rollback cannot remove them; the delete is committed as well,
  // and a transaction is left open, as the test found it.
  Exec("DELETE FROM TICKETBAI");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

}  // namespace
