// The single load of both warehouse invoices over the whole demo company, pinned:
// every value each loaded invoice holds (its header, the objects it names, its
// delivery notes with their lines and objects, its instalments, its advances) and
// the statements the load ran, one file per case in cargas_fijadas/. A case that
// differs writes what it got beside the test binary, under cargas_fijadas/. What
// the load reads beside the header, read for several invoices at once, gives
// each what its own load gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/documents/serie.h"
#include "business/documents/ticket_bai.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/proveedor.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "erp/erp_databases.h"
#include "tests/erp/erp_scratch_folder.h"
#include "tests/support/company_database.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sentencias_vistas.h"
#include "tests/support/valor_campo.h"

namespace {

class CargaFacturasAlmacenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    carpeta_ = new ErpScratchFolder("carga_facturas_almacen");
    CreateDemo(carpeta_->Server(), carpeta_->Path(), TExistingFile::kRefuse);
    for (const TDemoCompany& c : DemoCompanies())
      if (c.catalogue) AbrirBaseDatos(db_, carpeta_->Server(), carpeta_->Path() / c.file);
    tr_.StartTransaction();
    // Invoice 1/830 gets two instalments; 1/6401 the demo's delivery note 64 with
    // its advance referred to the invoice, and order 64, which it counts only.
    for (const char* sql : {
             "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_) "
             "VALUES (8301, 'C', '2026-04-22', 'Vto. Fra. 0001/0000830-01', 10, 'EF', '01')",
             "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) "
             "VALUES (8301, 1, 1, 830, 1, 'S')",
             "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_) "
             "VALUES (8302, 'C', '2026-05-22', 'Vto. Fra. 0001/0000830-02', 6.7, 'EF', '01')",
             "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) "
             "VALUES (8302, 1, 1, 830, 2, NULL)",
             "UPDATE SALIDAALMACEN SET FACTURADO = 'S', SERIEFAC_ = 1, NUMEROFAC_ = 6401, "
             "FECHAFAC = '2026-02-02 10:00:00' WHERE SERIE_ = 1 AND NUMEROSALIDA_ = 64",
             "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, SERIE_REF, FACTURA_REF, "
             "IMPORTE_REF, ES) VALUES (6405, 1, 64, 10, 1, 6401, 40, 'S')",
             // Purchase invoice 1/5 holds the demo's delivery notes 1 and 4.
             "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, FECHA, PROVEEDOR_, NOMPROVEEDOR) "
             "VALUES (1, 5, '2026-03-12 12:00:00', 'P001', 'Distribuciones Levante S.A.')",
             "UPDATE ENTRADAALMACEN SET FACTURADO = 'S', SERIEFAC_ = 1, FACTURA_ = 5, FECHAFAC = '2026-03-12 12:00:00' "
             "WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROENTRADA_ IN (1, 4)",
         }) {
      TIBSQL s(&db_, &tr_);
      s.SQL().SetText(sql);
      s.ExecQuery();
    }
  }
  static void TearDownTestSuite() {
    tr_.Rollback();
    db_.Close();
    delete carpeta_;
  }

  inline static ErpScratchFolder* carpeta_ = nullptr;
  inline static TIBDatabase db_;
  inline static TIBTransaction tr_{&db_};
  inline static TIBQuery query_{&db_, &tr_};
};

std::string Valor(const TValorCampo& v) { return TextoValorCampo(v); }

// Each declared column of `r` as its writes see it, then each item of its
// details, indented. A line's HORA holds the moment the demo was made: only
// whether it is set.
void Volcar(std::ostream& o, const std::string& nombre, const TDeclaracion& d, const TPortadorDatos& r,
            const std::string& sangria = "") {
  o << sangria << nombre << ":";
  for (const TColumna& c : d.Columnas())
    if (c.escribir) {
      const TValorCampo v = c.escribir(r);
      o << " " << c.nombre << "=" << (c.nombre == "HORA" && !std::holds_alternative<std::monostate>(v) ? "*" : Valor(v));
    }
  o << "\n";
  for (const TDetalle& detalle : d.Detalles()) {
    const TConjuntoDetalleBase& lista = detalle.listaConst(r);
    for (int i = 0; i < lista.GetCount(); ++i)
      Volcar(o, d.Identidad().nombre + "[" + std::to_string(i) + "]", *detalle.item, lista.Portador(i),
             sangria + "  ");
  }
}

template <class O>
void VolcarObjeto(std::ostream& o, const std::string& nombre, const O& objeto, const std::string& sangria = "") {
  Volcar(o, nombre, O::Declaracion(), objeto, sangria);
}

// What an invoice of either side holds in common.
template <class F>
void VolcarComun(std::ostream& o, F& f) {
  o << "nuevo=" << f.GetNuevo() << " modificado=" << f.GetModificado() << " error='" << f.GetErrorLectura() << "'\n";
  Volcar(o, "cabecera", *f.DeclaracionDocumento(), f);
  VolcarObjeto(o, "serie", f.GetSerie());
  VolcarObjeto(o, "ivaPortes", f.GetIvaPortes());
  o << "ticketbai=" << (f.GetTicketBai() != nullptr) << "\n";
  if (f.GetTicketBai() != nullptr) VolcarObjeto(o, "ticketbai", *f.GetTicketBai());
  o << "vencimientos=" << f.Vencimientos().GetCount() << "\n";
  for (const auto& v : f.Vencimientos()) {
    VolcarObjeto<TVencimiento>(o, "vencimiento", *v, "  ");
    o << "    marca=" << static_cast<int>(v->GetCobradoPagado()) << " factura=" << (v->GetFactura() == &f)
      << " tercero=" << Valor(v->GetTercero().Declaracion().ColumnasClave().front()->escribir(v->GetTercero())) << "\n";
  }
}

template <class A>
void VolcarAnticipo(std::ostream& o, const A& a) {
  VolcarObjeto<TVencimiento>(o, "anticipo", a, "  ");
  if (const auto* d = a.GetDocumento())
    o << "    documento=" << d->Datos().Tipo << "/" << d->GetSerie().Datos().Serie << "/" << d->Datos().Numero << "\n";
}

std::string Volcado(TFacturaEntradaAlmacen& f) {
  std::ostringstream o;
  VolcarComun(o, f);
  VolcarObjeto(o, "proveedor", f.GetProveedor());
  VolcarObjeto(o, "ivaImpEspecial", f.GetIvaImpEspecial());
  o << "albaranes=" << f.Albaranes().GetCount() << "\n";
  for (const auto& a : f.Albaranes()) {
    o << "  factura=" << (a->GetFactura() == &f) << " error='" << a->GetErrorLectura() << "'\n";
    Volcar(o, "albaran", *a->DeclaracionDocumento(), *a, "  ");
    VolcarObjeto(o, "proveedor", a->GetProveedor(), "    ");
    VolcarObjeto(o, "serie", a->GetSerie(), "    ");
    VolcarObjeto(o, "almacen", a->GetAlmacen(), "    ");
    VolcarObjeto(o, "vendedor", a->GetVendedor(), "    ");
    VolcarObjeto(o, "formaPago", a->GetFormaPago(), "    ");
    o << "    anticipos=" << a->Anticipos().GetCount() << "\n";
  }
  o << "anticipos=" << f.Anticipos().GetCount() << "\n";
  for (const auto& a : f.Anticipos()) VolcarAnticipo(o, *a);
  return o.str();
}

std::string Volcado(TFacturaSalidaAlmacen& f) {
  std::ostringstream o;
  VolcarComun(o, f);
  VolcarObjeto(o, "cliente", f.GetCliente());
  VolcarObjeto(o, "contacto", f.GetContacto());
  VolcarObjeto(o, "cuenta", f.GetCuentaBancaria());
  VolcarObjeto(o, "tipoVenta", f.GetTipoVenta());
  o << "face=" << f.TieneDatosFACe() << " " << f.Datos().FechaOperacion << " " << f.Datos().PeriodoFacIni << " "
    << f.Datos().PeriodoFacFin << " '" << f.Datos().LiteralLegal << "' '" << f.Datos().OpCodigo << "' '"
    << f.Datos().SubvenDesc << "' " << f.Datos().SubvenImp << " rectificada=" << f.Datos().FraRectificada
    << " rectificativa=" << f.Datos().FraRectificativa << "\n";
  o << "albaranes=" << f.Albaranes().GetCount() << "\n";
  for (const auto& a : f.Albaranes()) {
    o << "  factura=" << (a->GetFactura() == &f) << " error='" << a->GetErrorLectura() << "'\n";
    Volcar(o, "albaran", *a->DeclaracionDocumento(), *a, "  ");
    VolcarObjeto(o, "cliente", a->GetCliente(), "    ");
  }
  o << "anticipos=" << f.NumAnticipos() << "\n";
  for (int i = 0; i < f.NumAnticipos(); ++i) VolcarAnticipo(o, f.GetAnticipo(i));
  return o.str();
}

// The load of `serie`/`numero` into a new invoice of kind F: what Consultar
// answered, the statements it ran and what the invoice then holds.
template <class F>
std::string Cargada(TIBQuery& query, std::int32_t serie, std::int32_t numero) {
  F f;
  f.GetSerie().Datos().Serie = serie;
  f.Datos().Numero = numero;
  int filas = 0;
  const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Consultar(query); });
  std::ostringstream o;
  o << "filas=" << filas << "\nsentencias=" << vistas.cuenta << "\n" << Volcado(f);
  if constexpr (std::is_same_v<F, TFacturaSalidaRectificativa>)
    if (const TFacturaSalidaAlmacen* r = f.GetRectificada())
      o << "corrige=" << r->GetSerie().Datos().Serie << "/" << r->Datos().Numero << "\n";
  return o.str();
}

std::string Leer(const std::filesystem::path& fichero) {
  std::ifstream in(fichero, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(CargaFacturasAlmacenTest, EachInvoiceLoadsItsPinnedValuesInItsPinnedStatements) {
  // An invoice without a row keeps the accounting date its construction stamps.
  TManualClock reloj(EncodeDateTime({2026, 12, 17, 9, 5, 7, 0}));
  TAmbitoReloj ambito{reloj};
  struct TCaso {
    const char* nombre;
    std::function<std::string()> carga;
  };
  const TCaso casos[] = {
      // The reverse-charge invoice: a note with its line, two instalments, an advance.
      {"compra_con_albaran_vencimientos_anticipo", [] { return Cargada<TFacturaEntradaAlmacen>(query_, 1, 4); }},
      // A note with its line, no instalment.
      {"compra_con_albaran", [] { return Cargada<TFacturaEntradaAlmacen>(query_, 1, 3); }},
      {"compra_sin_cabecera", [] { return Cargada<TFacturaEntradaAlmacen>(query_, 1, 999); }},
      // Two notes read as one page, one with its advance.
      {"compra_con_dos_albaranes", [] { return Cargada<TFacturaEntradaAlmacen>(query_, 1, 5); }},
      // Two notes with their lines, two instalments (one collected, one NULL).
      {"venta_con_albaranes_vencimientos", [] { return Cargada<TFacturaSalidaAlmacen>(query_, 1, 830); }},
      // Corrected twice, its instalments settled in part, a note without lines
      // and its advance, an order counted only.
      {"venta_rectificada_con_anticipo", [] { return Cargada<TFacturaSalidaAlmacen>(query_, 1, 6401); }},
      // A direct invoice: its note, no instalment, its e-invoicing record and
      // collection account.
      {"venta_sin_albaranes", [] { return Cargada<TFacturaSalidaAlmacen>(query_, 2, 1001); }},
      // The point-of-sale invoice's row, read as a sales invoice: its TicketBAI record.
      {"venta_con_ticketbai", [] { return Cargada<TFacturaSalidaAlmacen>(query_, 1, 5015); }},
      {"rectificativa", [] { return Cargada<TFacturaSalidaRectificativa>(query_, 1, 6402); }},
      {"venta_sin_cabecera", [] { return Cargada<TFacturaSalidaAlmacen>(query_, 1, 999); }},
  };
  const std::filesystem::path fijadas = TAVENOR_CARGAS_FIJADAS;
  const std::filesystem::path distintas = std::filesystem::current_path() / "cargas_fijadas";
  for (const TCaso& caso : casos) {
    const std::string obtenido = caso.carga();
    const std::filesystem::path fichero = fijadas / (std::string(caso.nombre) + ".txt");
    if (obtenido == Leer(fichero)) continue;
    std::filesystem::create_directories(distintas);
    std::ofstream(distintas / fichero.filename(), std::ios::binary) << obtenido;
    ADD_FAILURE() << caso.nombre << " differs from " << fichero << ": see " << distintas / fichero.filename();
  }
}

// The extras of several invoices read together land on each as its own load
// left them, whichever invoice each row belongs to; the invoices' instalments
// take one statement together.
template <class F>
void ExtrasJuntos(TIBQuery& query, const std::vector<std::pair<std::int32_t, std::int32_t>>& claves) {
  std::vector<std::unique_ptr<F>> facturas;
  std::vector<std::string> solas;
  for (const auto& [serie, numero] : claves) {
    auto& f = *facturas.emplace_back(std::make_unique<F>());
    f.GetSerie().Datos().Serie = serie;
    f.Datos().Numero = numero;
    ASSERT_EQ(f.Consultar(query) > 0, true) << serie << "/" << numero;
    solas.push_back(Volcado(f));
  }
  std::vector<F*> juntas;
  for (const auto& f : facturas) juntas.push_back(f.get());
  F::CargarExtras(query, juntas);
  for (std::size_t i = 0; i < facturas.size(); ++i) EXPECT_EQ(Volcado(*facturas[i]), solas[i]) << i;
  EXPECT_EQ(SentenciasDe([&] { EXPECT_GT(F::CargarVencimientosPagina(query, juntas), 1); }), 1u);
}

TEST_F(CargaFacturasAlmacenTest, TheExtrasOfSeveralInvoicesReadTogetherGiveEachItsOwn) {
  {
    SCOPED_TRACE("purchase");
    ExtrasJuntos<TFacturaEntradaAlmacen>(query_, {{1, 3}, {1, 4}});
  }
  {
    SCOPED_TRACE("sales");
    ExtrasJuntos<TFacturaSalidaAlmacen>(query_, {{1, 6401}, {2, 1001}, {1, 830}, {1, 5015}, {1, 831}});
  }
}

// The TicketBAI records of several documents read together: each holds what
// its own load gives it (the ticket's record with its QR image, the invoice's
// without one, a key with no row held with its key alone, none for a document
// without a key), in one statement for all of them.
TEST_F(CargaFacturasAlmacenTest, TheTicketBaiRecordsOfSeveralDocumentsAreReadInOneStatement) {
  std::int32_t ticket = 0, factura = 0;
  {
    TIBSQL s(&db_, &tr_);
    s.SQL().SetText("SELECT MIN(TICKETBAI_ID), MAX(TICKETBAI_ID) FROM TICKETBAI");
    s.ExecQuery();
    ticket = s.Fields(0).AsInteger();
    factura = s.Fields(1).AsInteger();
  }
  ASSERT_NE(ticket, factura);
  const std::int32_t ids[] = {factura, 0, ticket, factura + 1000, ticket};
  const auto volcado = [](const TFacturaSalidaAlmacen& f) {
    std::ostringstream o;
    o << "ticketbai=" << (f.GetTicketBai() != nullptr) << "\n";
    if (const TTicketBai* t = f.GetTicketBai()) {
      VolcarObjeto(o, "ticketbai", *t);
      o << "qr=" << (t->GetQr() != nullptr ? t->GetQr()->Data().size() : 0) << "\n";
    }
    return o.str();
  };
  std::vector<std::unique_ptr<TFacturaSalidaAlmacen>> juntas;
  std::vector<TDocumento*> documentos;
  for (const std::int32_t id : ids) {
    auto& f = *juntas.emplace_back(std::make_unique<TFacturaSalidaAlmacen>());
    // Each holds a record from before: the read replaces it, or drops it.
    f.Datos().TicketBaiId = ticket;
    ASSERT_EQ(f.CargarTicketBai(query_), 1);
    f.Datos().TicketBaiId = id;
    documentos.push_back(&f);
  }
  int encontrados = 0;
  const TSentenciasVistas vistas = SentenciasDe([&] { encontrados = TDocumento::CargarTicketBaiPagina(query_, documentos); });
  EXPECT_EQ(vistas, 1u);
  EXPECT_EQ(encontrados, 3);
  for (std::size_t i = 0; i < juntas.size(); ++i) {
    TFacturaSalidaAlmacen sola;
    sola.Datos().TicketBaiId = ids[i];
    sola.CargarTicketBai(query_);
    EXPECT_EQ(ids[i] == 0, sola.GetTicketBai() == nullptr) << ids[i];
    EXPECT_EQ(volcado(*juntas[i]), volcado(sola)) << ids[i];
  }
}

}  // namespace
