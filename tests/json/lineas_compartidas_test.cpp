// A large save's lines carry their article and warehouse by reference: an
// order, a delivery note and a stock count of many lines, read from the clients'
// form, stored and booked, hold one article object per code for all their lines
// (a copy each made a 10,000-line save cost hundreds of megabytes) and name the
// document's warehouse by its code, and what each line stores is still its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/propiedad.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/parte_inventario.h"
#include "business/documents/pedido_cliente.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/linea_transferencia.h"
#include "erp/catalogue.h"
#include "json/albaran_json.h"
#include "json/parte_almacen_json.h"
#include "json/pedido_json.h"
#include "platform/db/ibx.h"
#include "tests/json/suite_documento_json.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kLineas = 10'000;
constexpr int kArticulos = 30;  // the catalogue's first codes, one a line in turn

std::string Codigo(int linea) {
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "A%05d", 1 + linea % kArticulos);
  return codigo;
}

// An order as the clients send it; a delivery note the same with "cobrado".
json Pedido() {
  json j = {{"cliente_", "1"},  {"vendedor_", "01"}, {"serie_", "1"},    {"formapago_", "0"},
            {"formaenvio_", "1"}, {"almacen_", "01"}, {"observaciones", ""}, {"referencia", ""},
            {"fecha", "18/04/2026 10:00:00"}, {"imp_iva", "0"}, {"imp_rec", "0"}, {"por_dto", "0"},
            {"imp_dto", "0"},   {"imp_tasas", "0"},  {"base", "0"},      {"subtotal", "0"},
            {"total", "0"},     {"anticipo", "0"},   {"fecha_vigencia", "01/01/1900"},
            {"lineas_documento", json::array()}, {"anticipos", json::array()}};
  for (int i = 0; i < kLineas; ++i)
    j["lineas_documento"].push_back({{"articulo_", Codigo(i)}, {"concepto", "L" + std::to_string(i)},
                                     {"cantidad", std::to_string(1 + i % 7)}, {"precio", "1"}, {"iva_", "21"},
                                     {"por_iva", "21"}, {"por_rec", "0"}, {"imp_iva", "0"}, {"por_dto", "0"},
                                     {"imp_dto", "0"}, {"imp_rec", "0"}, {"imp_tasas", "0"}, {"base", "0"},
                                     {"total", "0"}, {"observaciones", ""}, {"tipo_", "0"}});
  return j;
}

json Recuento() {
  json j = {{"serie_", "1"}, {"fecha", "20/04/2026 10:00:00"}, {"referencia", "R"}, {"almacen_origen_", "01"},
            {"vendedor_", "01"}, {"coste", "0"}, {"valor", "0"}, {"observaciones", ""},
            {"recalcular_stock", "0"}, {"lineas_documento", json::array()}};
  for (int i = 0; i < kLineas; ++i)
    j["lineas_documento"].push_back({{"articulo_", Codigo(i)}, {"concepto", "L" + std::to_string(i)},
                                     {"stock_final", std::to_string(1 + i % 7)}, {"precio", "2"}, {"coste", "1"},
                                     {"stock_inicial", "4"}, {"observaciones", ""}});
  return j;
}

// The quantities sent, added up: 1 to 7 in turn.
std::string SumaCantidades() {
  int suma = 0;
  for (int i = 0; i < kLineas; ++i) suma += 1 + i % 7;
  return std::to_string(suma);
}

// Every line of `lineas` whose article has one code reads one object; the
// lines' articles are their codes in order.
template <class Lista>
void ExpectCompartidos(const Lista& lineas, const char* momento) {
  std::map<std::string, const TArticulo*> porCodigo;
  int propios = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const auto& linea = lineas.GetItem(i);
    const TArticulo& articulo = linea.GetArticulo();
    ASSERT_EQ(articulo.Datos().Articulo, Codigo(i)) << momento << ", line " << i;
    const auto [visto, nuevo] = porCodigo.emplace(articulo.Datos().Articulo, &articulo);
    if (!nuevo && visto->second != &articulo) ++propios;
  }
  EXPECT_EQ(porCodigo.size(), static_cast<std::size_t>(kArticulos)) << momento;
  EXPECT_EQ(propios, 0) << momento << ": lines with an article object of their own";
}

// No line of `lineas` built a warehouse object: each names `almacen` by code.
template <class Lista>
void ExpectAlmacenPorCodigo(const Lista& lineas, const std::string& almacen, const char* momento) {
  int construidos = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const auto& linea = lineas.GetItem(i);
    ASSERT_EQ(linea.CodigoAlmacen(), almacen) << momento << ", line " << i;
    if (linea.AlmacenConstruido()) ++construidos;
  }
  EXPECT_EQ(construidos, 0) << momento << ": lines with a warehouse object of their own";
}

// No line of `lineas` made its point-of-sale or commercial holder: the values
// the lines were read and stored with are all their defaults there.
template <class Lista>
void ExpectSinApartes(const Lista& lineas, const char* momento) {
  int tpv = 0, comerciales = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const auto& d = lineas.GetItem(i).Datos();
    tpv += d.TPV.Hecho();
    comerciales += d.Comercial.Hecho();
  }
  EXPECT_EQ(tpv, 0) << momento << ": lines with point-of-sale values";
  EXPECT_EQ(comerciales, 0) << momento << ": lines with commercial terms";
}

class LineasCompartidasTest : public TSuiteDocumentoJSON<LineasCompartidasTest> {
 public:
  static constexpr const char* kBaseDatos = "lineas_compartidas";
  static void Preparar(TCompanyTestDatabase& db) { FillCatalogue(db.Database(), kDemoCatalogue); }
};

TEST_F(LineasCompartidasTest, AnOrdersLinesShareOneArticlePerCodeReadAndStored) {
  const json enviado = Pedido();
  TPedidoCliente pedido;
  JSONToPedido(enviado, pedido, db_->Query(), *registro_);
  ASSERT_EQ(pedido.Lineas().GetCount(), kLineas);
  ExpectCompartidos(pedido.Lineas(), "read");
  ExpectSinApartes(pedido.Lineas(), "read");
  pedido.Insertar(db_->Sql());
  ExpectCompartidos(pedido.Lineas(), "stored");
  ExpectAlmacenPorCodigo(pedido.Lineas(), "01", "stored");
  ExpectSinApartes(pedido.Lineas(), "stored");
  const std::string clave = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(pedido.Datos().Numero);
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), COUNT(DISTINCT ARTICULO_), SUM(CANTIDAD) FROM LINEASALIDA" + clave),
            std::to_string(kLineas) + "/" + std::to_string(kArticulos) + "/" + SumaCantidades());
  EXPECT_EQ(db_->Valor("SELECT ARTICULO_ || '/' || CONCEPTO FROM LINEASALIDA" + clave + " AND NUM_LIN = 9999"),
            Codigo(9999) + "/L9999");
}

// Booking a delivery note's stock reads each line's article and warehouse:
// the lines keep sharing them, and every line's quantity reaches its row.
TEST_F(LineasCompartidasTest, ADeliveryNotesLinesBookTheirStockSharingArticleAndWarehouse) {
  // The rows of the lines' articles in the note's warehouse, from 0.
  const std::string donde =
      " WHERE ALMACEN_ = '01' AND ARTICULO_ BETWEEN '" + Codigo(0) + "' AND '" + Codigo(kArticulos - 1) + "'";
  db_->Exec("DELETE FROM ARTALMACEN" + donde);
  for (int a = 0; a < kArticulos; ++a)
    db_->Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + Codigo(a) + "', '01', 0)");
  json enviado = Pedido();
  enviado.erase("fecha_vigencia");
  enviado["cobrado"] = "N";
  TAlbaranVenta albaran;
  JSONToAlbaran(enviado, albaran, db_->Query(), *registro_);
  ASSERT_EQ(albaran.Lineas().GetCount(), kLineas);
  albaran.Insertar(db_->Sql());
  albaran.ActualizarStock(db_->Sql());
  ExpectCompartidos(albaran.Lineas(), "booked");
  ExpectAlmacenPorCodigo(albaran.Lineas(), "01", "booked");
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), SUM(STOCK) FROM ARTALMACEN" + donde + " AND STOCK < 0"),
            std::to_string(kArticulos) + "/-" + SumaCantidades());
}

TEST_F(LineasCompartidasTest, AStockCountsLinesShareOneArticlePerCodeReadAndStored) {
  const json enviado = Recuento();
  TParteInventario parte;
  JSONToParteInventario(enviado, parte, db_->Query());
  ASSERT_EQ(parte.Lineas().GetCount(), kLineas);
  ExpectCompartidos(parte.Lineas(), "read");
  ExpectSinApartes(parte.Lineas(), "read");
  ASSERT_GT(parte.GetSerie().Consultar(db_->Query()), 0);
  ASSERT_GT(parte.GetAlmacen().ConsultarAlmacen(db_->Query(), true), 0);
  parte.Insertar(db_->Sql());
  ExpectCompartidos(parte.Lineas(), "stored");
  ExpectSinApartes(parte.Lineas(), "stored");
  const std::string clave = " WHERE TIPO_ = 21 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(parte.Datos().Numero);
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), COUNT(DISTINCT ARTICULO_), SUM(CANTIDAD) FROM LINEAENTRADA" + clave),
            std::to_string(kLineas) + "/" + std::to_string(kArticulos) + "/" + SumaCantidades());
  EXPECT_EQ(db_->Fila("SELECT COUNT(*), SUM(CANTIDAD) FROM LINEASALIDA" + clave), std::to_string(kLineas) + "/40000");
}

// Lines set their article's VAT type and rates from their own columns: the
// first line's copy that changed only those becomes the save's one object of its
// code while no line holds the object read (the article is held once), later
// lines with its values share it, and each row stores the VAT type and rate its line sent.
TEST_F(LineasCompartidasTest, ALinesCopyWithItsVATBecomesTheSavesObjectOfItsCode) {
  struct Linea {
    const char* articulo;
    const char* iva;
    const char* porIva;
    const char* porRec;
  };
  const std::vector<Linea> lineas = {
      {"A00001", "21", "21", "0"},    // its copy becomes the code's object
      {"A00001", "21", "21", "0"},    // shares it
      {"A00001", "10", "10", "1.4"},  // the stored VAT: a copy of its own
      {"A00001", "21", "21", "0"},    // shares the code's object
      {"A00002", "4", "4", "0.5"},    // the stored VAT: shares the object read
      {"A00002", "21", "21", "0"},    // the object read is held: a copy
  };
  json enviado = Pedido();
  enviado["lineas_documento"] = json::array();
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const Linea& l = lineas[i];
    enviado["lineas_documento"].push_back(
        {{"articulo_", l.articulo}, {"concepto", "L" + std::to_string(i)}, {"cantidad", "1"}, {"precio", "1"},
         {"iva_", l.iva}, {"por_iva", l.porIva}, {"por_rec", l.porRec}, {"imp_iva", "0"}, {"por_dto", "0"},
         {"imp_dto", "0"}, {"imp_rec", "0"}, {"imp_tasas", "0"}, {"base", "0"}, {"total", "0"},
         {"observaciones", ""}, {"tipo_", "0"}});
  }
  TPedidoCliente pedido;
  TLecturasGuardado memo(pedido);
  JSONToPedido(enviado, pedido, db_->Query(), *registro_);
  ASSERT_EQ(pedido.Lineas().GetCount(), static_cast<int>(lineas.size()));
  const auto de = [&](int i) { return &std::as_const(pedido.Lineas().GetItem(i)).GetArticulo(); };
  const TArticulo* primero = &memo.ArticuloCompartido("A00001", db_->Query())->Articulo();
  const TArticulo* segundo = &memo.ArticuloCompartido("A00002", db_->Query())->Articulo();
  EXPECT_EQ(de(0), primero);
  EXPECT_EQ(de(1), primero);
  EXPECT_NE(de(2), primero);
  EXPECT_EQ(de(3), primero);
  EXPECT_EQ(de(4), segundo);
  EXPECT_NE(de(5), segundo);
  ASSERT_NE(segundo->GetIva(), nullptr);
  EXPECT_EQ(segundo->GetIva()->Datos().PorIva, 4) << "the object read keeps the stored VAT";
  pedido.Insertar(db_->Sql());
  const std::string clave = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(pedido.Datos().Numero);
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const Linea& l = lineas[i];
    EXPECT_EQ(db_->Fila("SELECT TRIM(ARTICULO_), IVA_, CAST(IVA * 10 AS INTEGER) FROM LINEASALIDA" + clave +
                        " AND NUM_LIN = " + std::to_string(i)),
              std::string(l.articulo) + "/" + l.iva + "/" + std::to_string(std::lround(std::stod(l.porIva) * 10)))
        << "line " << i;
  }
}

// A save that may consume the client's object frees each line's object as it
// maps that line, and maps the same lines as from an object it may not change.
TEST_F(LineasCompartidasTest, ASaveThatMayConsumeTheClientsObjectFreesEachLineOnceMapped) {
  const auto conceptos = [](const auto& lineas) {
    std::string todos;
    for (int i = 0; i < lineas.GetCount(); ++i) {
      const auto& d = lineas.GetItem(i).Datos();
      todos += d.Concepto + '/' + std::to_string(d.Cantidad) + ';';
    }
    return todos;
  };
  const auto liberadas = [](const json& enviado) {
    const json& lineas = enviado.at("lineas_documento");
    return std::count_if(lineas.begin(), lineas.end(), [](const json& l) { return l.is_null(); });
  };
  {
    const json enviado = Pedido();
    json consumible = enviado;
    TPedidoCliente leido, consumido;
    JSONToPedido(enviado, leido, db_->Query(), *registro_);
    JSONToPedido(consumible, consumido, db_->Query(), *registro_, &consumible);
    EXPECT_EQ(liberadas(consumible), kLineas) << "order";
    EXPECT_EQ(consumible.at("lineas_documento").size(), static_cast<std::size_t>(kLineas));
    EXPECT_EQ(consumible.at("cliente_"), "1") << "the header stays";
    EXPECT_EQ(conceptos(consumido.Lineas()), conceptos(leido.Lineas()));
    ExpectCompartidos(consumido.Lineas(), "order consumed");
  }
  {
    const json enviado = Recuento();
    json consumible = enviado;
    TParteInventario leido, consumido;
    JSONToParteInventario(enviado, leido, db_->Query());
    JSONToParteInventario(consumible, consumido, db_->Query(), &consumible);
    EXPECT_TRUE(consumible.at("lineas_documento").empty()) << "stock count: the read lines' list emptied";
    EXPECT_EQ(consumible.at("almacen_origen_"), enviado.at("almacen_origen_")) << "the header stays";
    EXPECT_EQ(conceptos(consumido.Lineas()), conceptos(leido.Lineas()));
  }
}

// The save's memo reads the breakdowns of all its articles in one pass and
// gives each article its own: every catalogue article read through it has the
// breakdowns, values and stock rows it has read alone.
TEST_F(LineasCompartidasTest, TheSavesMemoGivesEachArticleTheBreakdownsItReadsAlone) {
  const auto desgloses = [](const TArticulo& articulo) {
    std::string texto;
    const TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
    for (int i = 0; i < conjunto.GetCount(); ++i) {
      const TDesglose& d = conjunto.GetItem(i);
      const TDatosDesglose& x = d.Datos();
      texto += std::to_string(x.Desglose) + ' ' + std::to_string(x.Factor) + ' ' + std::to_string(x.FactorCompra) +
               ' ' + std::to_string(x.Tarifa1) + ' ' + std::to_string(x.PrecioCoste) + ' ' + x.Imagen + " [";
      for (const auto& v : d.Valores())
        texto += (v->GetPropiedad() != nullptr ? v->GetPropiedad()->Datos().Propiedad : "-") + '=' +
                 v->Datos().Valor + '/' + v->Datos().Descripcion + ' ';
      texto += "] {";
      for (const auto& s : d.Stocks())
        texto += s->GetCodigoAlmacen() + ':' + std::to_string(s->Datos().Stock) + '/' +
                 std::to_string(s->Datos().ExMin) + '/' + std::to_string(s->Datos().ExMax) + ' ';
      texto += "}\n";
    }
    return texto;
  };
  std::vector<std::string> codigos;
  for (int a = 0; a < kDemoCatalogue.articles; ++a) {
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "A%05d", a + 1);
    codigos.push_back(codigo);
  }
  TLecturasGuardado memo;
  memo.LeerArticulos(db_->Query(), codigos, PerfilArticuloCompleto(TArticulo()));
  int conDesgloses = 0;
  for (const std::string& codigo : codigos) {
    SCOPED_TRACE(codigo);
    const auto compartido = memo.ArticuloCompartido(codigo, db_->Query());
    ASSERT_NE(compartido, nullptr);
    TArticulo solo;
    solo.Datos().Articulo = codigo;
    ASSERT_GT(solo.ConsultarCompleto(db_->Query(), true), 0);
    EXPECT_EQ(desgloses(compartido->Articulo()), desgloses(solo));
    if (solo.GetDesgloses().GetCount() > 0) ++conDesgloses;
  }
  EXPECT_GT(conDesgloses, 0) << "the catalogue has articles with breakdowns";
}

}  // namespace
