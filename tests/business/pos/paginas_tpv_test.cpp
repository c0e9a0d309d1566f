// Pages of closed tickets and of point-of-sale invoices read together: each
// document answers as its own load does (payments, customer, due date and
// TicketBAI record included), and the customers, payments, due dates and
// TicketBAI records of a page are read once per page (or per walked read),
// whatever its documents.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/documento_declarado.h"
#include "business/invoices/factura_tpv.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

class PaginasTPVTest : public TTicketsTest {
 protected:
  // `veces` copies of the rows of `tabla` that `donde` selects, the copy i
  // (from 1) with each column of `cambios` set to its expression of I.
  static void Copias(const std::string& tabla, const std::string& donde,
                     const std::map<std::string, std::string>& cambios, int veces) {
    std::string columnas, valores;
    for (const auto& fila : Filas("SELECT TRIM(R.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                  "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = '" +
                                  tabla + "' AND F.RDB$COMPUTED_SOURCE IS NULL ORDER BY R.RDB$FIELD_POSITION")) {
      const std::string& c = fila[0];
      const auto cambio = cambios.find(c);
      columnas += (columnas.empty() ? "" : ", ") + c;
      valores += (valores.empty() ? "" : ", ") + (cambio == cambios.end() ? c : cambio->second);
    }
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(veces) +
         ") DO BEGIN INSERT INTO " + tabla + " (" + columnas + ") SELECT " + valores + " FROM " + tabla + " WHERE " +
         donde + "; I = I + 1; END END");
  }

  // Documents `primero` … `primero + documentos - 1` of register 2, each as
  // GuardarParaCarga stores one (lines, one with property values, a payment, a
  // due date of 4 and a TicketBAI record), each of a customer of its own
  // (100000 + its number), copied from the first.
  template <class D>
  static void Guardar(int primero, int documentos, const char* numero, const char* tabla, const char* lineas,
                      const char* valores, const char* pagos) {
    const std::string n = std::to_string(primero);
    const std::string copia = ":I + " + n;
    Copias("CLIENTE", "CLIENTE_ = 702", {{"CLIENTE_", "100000 + " + n}}, 1);
    D d;
    GuardarParaCarga(d, "Impreso", 500000 + primero, primero, 100000 + primero);
    const std::string vencimiento =
        Filas(std::string("SELECT VENCIMIENTO_ FROM VENCIMIENTOTPV WHERE ") + numero + " = " + n).at(0).at(0);
    const int veces = documentos - 1;
    const std::string de = std::string(numero) + " = " + n;
    Copias("CLIENTE", "CLIENTE_ = 100000 + " + n, {{"CLIENTE_", "100000 + " + copia}, {"NOMBRE", "'Cliente ' || :I"}},
           veces);
    Copias("TICKETBAI", "TICKETBAI_ID = 500000 + " + n, {{"TICKETBAI_ID", "500000 + " + copia}, {"NUMERO_", copia}},
           veces);
    Copias(tabla, de + " AND SERIE_ = 1",
           {{numero, copia}, {"CLIENTE_", "100000 + " + copia}, {"TICKETBAI_ID", "500000 + " + copia}}, veces);
    for (const char* t : {lineas, valores, pagos}) Copias(t, de, {{numero, copia}}, veces);
    Copias("VENCIMIENTO", "VENCIMIENTO_ = " + vencimiento, {{"VENCIMIENTO_", "1000000 + " + copia}}, veces);
    Copias("VENCIMIENTOTPV", "VENCIMIENTO_ = " + vencimiento,
           {{"VENCIMIENTO_", "1000000 + " + copia}, {numero, copia}, {"CLIENTE_", "100000 + " + copia}}, veces);
  }

  // The page of documents `primero` … of series 1 in `tabla`, by their number.
  template <class D>
  static std::vector<std::unique_ptr<TDocumentoTPV>> Pagina(const char* tabla, const char* numero, int primero,
                                                            int documentos) {
    std::vector<std::unique_ptr<TDocumentoTPV>> r;
    const TConsulta cabeceras(std::string("SELECT * FROM ") + tabla + " WHERE SERIE_ = 1 AND " + numero +
                              " BETWEEN " + std::to_string(primero) + " AND " +
                              std::to_string(primero + documentos - 1) + " ORDER BY " + numero);
    for (auto& d : CargarDocumentos<D>(Query(), cabeceras)) r.push_back(std::move(d));
    return r;
  }

  // The document as the page read it and as its own load reads it, without
  // the flags (a single load of an invoice leaves them).
  static std::string Respuesta(TDocumentoTPV& d) {
    d.SetNuevo(false);
    d.SetModificado(false);
    std::string r = Leido(d, 1);
    if (const TTicketBai* t = d.GetTicketBai()) {
      const TDatosTicketBai& b = t->Datos();
      r += "\nticketbai of " + b.TipoDoc + " " + std::to_string(b.Serie) + "/" + std::to_string(b.Numero) + " " +
           b.IdTbai + " " + b.QrData + " " + b.SignatureValue + " " + b.ResultadoEnvio + " qr " +
           (t->GetQr() != nullptr ? "yes" : "no");
    }
    return r;
  }
};

struct TTamano {
  int primero, documentos;
};
constexpr TTamano kTamanos[] = {{1000, 2}, {2000, 64}, {10000, 1000}};

// The statements pinned per size: the page's few (headers, payments, the
// lines' kit checks and their articles' properties, lines, customers with what
// they hold, VAT types, breakdown stock, due dates, TicketBAI records), none
// per line.
TEST_F(PaginasTPVTest, APageOfAnySizeAnswersEachDocumentAsItsOwnLoad) {
  struct TCaso {
    const char* nombre;
    std::function<void(int primero, int documentos)> guardar;
    std::function<std::unique_ptr<TDocumentoTPV>(int numero)> solo;
    std::function<std::vector<std::unique_ptr<TDocumentoTPV>>(int primero, int documentos)> pagina;
    std::uint64_t sentencias[3];  // per size
  };
  const TCaso casos[] = {
      {"closed tickets",
       [](int primero, int documentos) {
         Guardar<TTicket>(primero, documentos, "TICKET_", "TICKET", "LINEAVENTA", "VAL_PROP_LINEAVENTA", "TICKET_FP");
       },
       [](int numero) -> std::unique_ptr<TDocumentoTPV> { return Nuevo(numero, kCaja, 0); },
       [](int primero, int documentos) { return Pagina<TTicket>("TICKET", "TICKET_", primero, documentos); },
       {15, 15, 15}},
      {"point-of-sale invoices",
       [](int primero, int documentos) {
         Guardar<TFacturaTPV>(primero, documentos, "FACTURA_", "FACTURA", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA",
                              "FACTURA_FP");
       },
       [](int numero) -> std::unique_ptr<TDocumentoTPV> {
         auto f = std::make_unique<TFacturaTPV>();
         EnCaja(*f, numero, kCaja, 0);
         return f;
       },
       [](int primero, int documentos) { return Pagina<TFacturaTPV>("FACTURA", "FACTURA_", primero, documentos); },
       {15, 15, 15}},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    for (const TTamano& tamano : kTamanos) caso.guardar(tamano.primero, tamano.documentos);
    std::vector<TSentenciasVistas> vistas;
    for (const TTamano& tamano : kTamanos) {
      SCOPED_TRACE(tamano.documentos);
      if (&tamano == kTamanos) caso.pagina(tamano.primero, tamano.documentos);  // what a process reads once
      std::vector<std::unique_ptr<TDocumentoTPV>> pagina;
      vistas.push_back(SentenciasDe([&] { pagina = caso.pagina(tamano.primero, tamano.documentos); }));
      ASSERT_EQ(pagina.size(), static_cast<std::size_t>(tamano.documentos));
      for (const std::size_t i : {std::size_t{0}, std::size_t{1}, pagina.size() - 1}) {
        const int numero = tamano.primero + static_cast<int>(i);
        ASSERT_NE(pagina[i], nullptr) << numero;
        ASSERT_EQ(pagina[i]->Datos().Numero, numero);
        auto solo = caso.solo(numero);
        ASSERT_EQ(solo->Consultar(Query()), 1) << numero;
        EXPECT_EQ(Respuesta(*pagina[i]), Respuesta(*solo)) << numero;
        EXPECT_EQ(pagina[i]->GetCliente().Datos().Cliente, 100000 + numero);
      }
    }
    EXPECT_EQ(vistas[0], caso.sentencias[0]);
    EXPECT_EQ(vistas[1], caso.sentencias[1]);
    EXPECT_EQ(vistas[2], caso.sentencias[2]);
    Deshacer();
  }
}

// An ERP without the TicketBAI table (this suite's database loses it): a read
// of point-of-sale invoices of more than one slice, walked, loads no record
// and no error, each invoice answering as its own load does.
class PaginasTPVSinTicketBaiTest : public PaginasTPVTest {};

TEST_F(PaginasTPVSinTicketBaiTest, AWalkedReadLoadsNoRecordAsEachOwnLoad) {
  constexpr int kPrimera = 10000, kFacturas = 300;
  Guardar<TFacturaTPV>(kPrimera, kFacturas, "FACTURA_", "FACTURA", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA",
                       "FACTURA_FP");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  Exec("DROP TABLE TICKETBAI");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();

  const auto pagina = Pagina<TFacturaTPV>("FACTURA", "FACTURA_", kPrimera, kFacturas);
  ASSERT_EQ(pagina.size(), static_cast<std::size_t>(kFacturas));
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}, pagina.size() - 1}) {
    const int numero = kPrimera + static_cast<int>(i);
    ASSERT_NE(pagina[i], nullptr) << numero;
    EXPECT_EQ(pagina[i]->GetTicketBai(), nullptr) << numero;
    TFacturaTPV sola;
    EnCaja(sola, numero, kCaja, 0);
    ASSERT_EQ(sola.Consultar(Query()), 1) << numero;
    EXPECT_EQ(Respuesta(*pagina[i]), Respuesta(sola)) << numero;
  }
}

}  // namespace
