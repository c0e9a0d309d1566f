// The warehouse line's statements carry the columns the stock tables take: the
// lists below are written out as the ERP's own statements name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "business/lines/linea_almacen.h"
#include "business/lines/linea_transferencia.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Compares the SQL text generated by the declarations of two line classes with column lists
// written out by hand; no database is involved. Small helpers cut the column names out of a
// statement, trim them and put them in upper case, as is done with the expected lists. The inserts
// of the warehouse line are compared in order. Its updates and the transfer inserts are compared
// as multisets, which ignore order but still notice a column that is missing, added or named
// twice.
std::vector<std::string> Lista(const std::string& texto) {
  std::vector<std::string> lista;
  std::stringstream s(texto);
  std::string c;
  while (std::getline(s, c, ',')) lista.push_back(UpperCase(std::string(Trim(c))));
  return lista;
}

// The columns of "INSERT INTO T (a, b) VALUES (…)".
std::vector<std::string> ColumnasInsertar(const std::string& sql) {
  // Takes the text between the first '(' and the first ')', so the VALUES list that follows is not
  // read. "INSERT INTO T (a, b) VALUES (:a, :b)" gives A and B.
  const auto abre = sql.find('(');
  return Lista(sql.substr(abre + 1, sql.find(')') - abre - 1));
}

// The columns "UPDATE T SET a = :a, b = :b WHERE …" assigns.
std::vector<std::string> ColumnasModificar(const std::string& sql) {
  // The 5 skips " SET " itself. The statement must contain both " SET " and " WHERE ", since
  // neither search is checked.
  const auto set = sql.find(" SET ") + 5;
  std::vector<std::string> columnas;
  // Splitting at commas gives "A = :A" and "B = :B", of which the part before '=' is kept. It
  // relies on no assigned value containing a comma.
  for (const std::string& a : Lista(sql.substr(set, sql.find(" WHERE ") - set)))
    columnas.push_back(std::string(Trim(a.substr(0, a.find('=')))));
  return columnas;
}

// Takes its argument by value and changes that copy. The lists mix upper and lower case, while the
// helpers above return upper case only.
std::vector<std::string> Mayusculas(std::vector<std::string> v) {
  for (std::string& c : v) c = UpperCase(c);
  return v;
}

// The order matters here, as the test compares position by position. Seven columns exist only for
// sales: PORCOMI, IMPCOMI, ES_MANO_OBRA, VENDEDOR_, OFERTA_, TFIDE_PUNTOS_CANJEADOS and TARIFA.
const std::vector<std::string> kInsertarVenta = Mayusculas({
    "NUMERO_", "SERIE_", "TIPO_", "ARTICULO_", "MAGNITUD_", "IVA_", "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_",
    "ALMACEN_", "COMENTARIO", "CONCEPTO", "CANTIDAD", "CANT_SERVIDA", "CANT_PEDIDA", "PRECIO", "DTO", "IMPDTO",
    "IMPORTEDTO", "DTO2", "IMPDTO2", "DTO3", "IMPDTO3", "DTO4", "IMPDTO4", "PORCOMI", "IMPCOMI", "es_mano_obra",
    "vendedor_", "oferta_", "TFIDE_PUNTOS_CANJEADOS", "PRECIOCOSTE", "BASE", "IVA", "IMPORTEIVA", "RECARGO",
    "IMPORTERECARGO", "IMPORTETOTAL", "HORA", "SERVIDO", "PEDIDO", "NUM_LIN", "COMPRADO", "PORRETENCION",
    "IMPRETENCION", "IMPORTETASAS", "CODBARRAS", "CAJAS", "IVA_TASAS", "IMPIVA_TASAS", "RECARGO_TASAS",
    "IMPRECARGO_TASAS", "tasa_", "descripcion_tasa", "porcentaje_tasa", "importe_tasa", "RETO_TIPOPER", "FACTORV",
    "BULTOSLIN", "LSIMG", "TARIFA", "TEXTO_AMP"});

// The sales list without its seven own columns, 62 - 7 = 55, and with FACTORC in place of FACTORV.
const std::vector<std::string> kInsertarCompra = Mayusculas({
    "NUMERO_", "SERIE_", "TIPO_", "ARTICULO_", "MAGNITUD_", "IVA_", "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_",
    "ALMACEN_", "COMENTARIO", "CONCEPTO", "CANTIDAD", "CANT_SERVIDA", "CANT_PEDIDA", "PRECIO", "DTO", "IMPDTO",
    "IMPORTEDTO", "DTO2", "IMPDTO2", "DTO3", "IMPDTO3", "DTO4", "IMPDTO4", "PRECIOCOSTE", "BASE", "IVA",
    "IMPORTEIVA", "RECARGO", "IMPORTERECARGO", "IMPORTETOTAL", "HORA", "SERVIDO", "PEDIDO", "NUM_LIN", "COMPRADO",
    "PORRETENCION", "IMPRETENCION", "IMPORTETASAS", "CODBARRAS", "CAJAS", "IVA_TASAS", "IMPIVA_TASAS",
    "RECARGO_TASAS", "IMPRECARGO_TASAS", "tasa_", "descripcion_tasa", "porcentaje_tasa", "importe_tasa",
    "RETO_TIPOPER", "FACTORC", "BULTOSLIN", "LSIMG", "TEXTO_AMP"});

// The insert's columns without the four of the key, NUMERO_, SERIE_, TIPO_ and NUM_LIN: 62 - 4 =
// 58. The order differs from the insert's, which does not matter because the comparison ignores
// it.
const std::vector<std::string> kModificarVenta = Mayusculas({
    "ARTICULO_", "MAGNITUD_", "IVA_", "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_", "ALMACEN_", "COMENTARIO", "CONCEPTO",
    "CANTIDAD", "CANT_SERVIDA", "CANT_PEDIDA", "PRECIO", "DTO", "IMPDTO", "IMPORTEDTO", "DTO2", "IMPDTO2", "DTO3",
    "IMPDTO3", "DTO4", "IMPDTO4", "PORCOMI", "IMPCOMI", "es_mano_obra", "vendedor_", "FACTORV", "OFERTA_",
    "TFIDE_PUNTOS_CANJEADOS", "PRECIOCOSTE", "BASE", "IVA", "IMPORTEIVA", "RECARGO", "IMPORTERECARGO",
    "IMPORTETOTAL", "HORA", "SERVIDO", "PEDIDO", "COMPRADO", "PORRETENCION", "IMPRETENCION", "IMPORTETASAS",
    "CODBARRAS", "CAJAS", "IVA_TASAS", "IMPIVA_TASAS", "RECARGO_TASAS", "IMPRECARGO_TASAS", "tasa_",
    "descripcion_tasa", "porcentaje_tasa", "importe_tasa", "BULTOSLIN", "LSIMG", "TEXTO_AMP", "TARIFA",
    "RETO_TIPOPER"});

// Likewise 55 - 4 = 51 columns, the key being left to the WHERE clause.
const std::vector<std::string> kModificarCompra = Mayusculas({
    "ARTICULO_", "MAGNITUD_", "IVA_", "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_", "ALMACEN_", "COMENTARIO", "CONCEPTO",
    "CANTIDAD", "CANT_SERVIDA", "CANT_PEDIDA", "PRECIO", "DTO", "IMPDTO", "IMPORTEDTO", "DTO2", "IMPDTO2", "DTO3",
    "IMPDTO3", "DTO4", "IMPDTO4", "FACTORC", "PRECIOCOSTE", "BASE", "IVA", "IMPORTEIVA", "RECARGO",
    "IMPORTERECARGO", "IMPORTETOTAL", "HORA", "SERVIDO", "PEDIDO", "COMPRADO", "PORRETENCION", "IMPRETENCION",
    "IMPORTETASAS", "CODBARRAS", "CAJAS", "IVA_TASAS", "IMPIVA_TASAS", "RECARGO_TASAS", "IMPRECARGO_TASAS", "tasa_",
    "descripcion_tasa", "porcentaje_tasa", "importe_tasa", "BULTOSLIN", "LSIMG", "TEXTO_AMP", "RETO_TIPOPER"});

std::multiset<std::string> Conjunto(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(LineaAlmacenSentencias, InsertsCarryTheColumnsInOrder) {
  // The sizes guard the handwritten lists: a name lost or added while editing them stops the test
  // here, before any statement is compared.
  ASSERT_EQ(kInsertarVenta.size(), 62u);
  ASSERT_EQ(kInsertarCompra.size(), 55u);
  const TRegistro<TLineaAlmacen>& d = TLineaAlmacen::Declaracion();
  // The side picks the variant of the declaration, that is, both the table and the columns that
  // apply to it.
  const std::string venta = d.SqlInsertar(static_cast<int>(TLado::Venta));
  const std::string compra = d.SqlInsertar(static_cast<int>(TLado::Compra));
  // rfind with position 0 can match only at the start, so a result of 0 means that the statement
  // begins with this text.
  EXPECT_EQ(venta.rfind("INSERT INTO LINEASALIDA (", 0), 0u) << venta;
  EXPECT_EQ(compra.rfind("INSERT INTO LINEAENTRADA (", 0), 0u) << compra;
  EXPECT_EQ(ColumnasInsertar(venta), kInsertarVenta);
  EXPECT_EQ(ColumnasInsertar(compra), kInsertarCompra);
  // Both factor columns take the parameter :FACTOR.
  EXPECT_NE(venta.find(":FACTOR,"), std::string::npos);
  // The comma is part of the search, so a parameter called :FACTORC would not match.
  EXPECT_NE(compra.find(":FACTOR,"), std::string::npos);
}

// The update assigns the same columns but the picture, which it writes on its own
// only when the line's picture is known; the order of assignments is the
// insert's.
TEST(LineaAlmacenSentencias, UpdatesCarryTheColumnsThePictureApart) {
  ASSERT_EQ(kModificarVenta.size(), 58u);
  ASSERT_EQ(kModificarCompra.size(), 51u);
  const TRegistro<TLineaAlmacen>& d = TLineaAlmacen::Declaracion();
  // The tuples hold pointers to the lists, which avoids copying them.
  for (const auto& [lado, esperadas, tabla] :
       {std::tuple{TLado::Venta, &kModificarVenta, "LINEASALIDA"}, std::tuple{TLado::Compra, &kModificarCompra, "LINEAENTRADA"}}) {
    const std::string sql = d.SqlModificar(static_cast<int>(lado));
    EXPECT_EQ(sql.rfind(std::string("UPDATE ") + tabla + " SET ", 0), 0u) << sql;
    std::vector<std::string> columnas = ColumnasModificar(sql);
    // The generated update leaves the picture out while the expected list names it, so it is added
    // here. Should the statement ever carry LSIMG itself, the multiset would hold it twice and the
    // comparison would fail.
    columnas.push_back("LSIMG");
    EXPECT_EQ(Conjunto(columnas), Conjunto(*esperadas)) << sql;
    // All four key columns are required; with fewer of them an update could reach other lines.
    EXPECT_NE(sql.find(" WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_ AND NUM_LIN = :NUM_LIN"),
              std::string::npos)
        << sql;
  }
}

TEST(LineaAlmacenSentencias, TheTransferRowsCarryTheirColumns) {
  // The 25 columns common to both sides. Transfer lines go into the same two tables as warehouse
  // lines but fill fewer columns, with no served or ordered quantities, for instance.
  const std::multiset<std::string> comunes = {
      "NUMERO_", "SERIE_",      "TIPO_",       "NUM_LIN", "ARTICULO_",  "MAGNITUD_", "IVA_",
      "SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_", "ALMACEN_", "COMENTARIO", "CONCEPTO",  "CANTIDAD",
      "PRECIO",  "DTO",         "IMPORTEDTO",  "PRECIOCOSTE", "BASE",    "IVA",       "IMPORTEIVA",
      "RECARGO", "IMPORTERECARGO", "IMPORTETOTAL", "HORA"};
  const TRegistro<TLineaTransferencia>& d = TLineaTransferencia::Declaracion();
  for (const auto& [lado, factor, tabla] :
       {std::tuple{TLado::Venta, "FACTORV", "LINEASALIDA"}, std::tuple{TLado::Compra, "FACTORC", "LINEAENTRADA"}}) {
    const std::string sql = d.SqlInsertar(static_cast<int>(lado));
    EXPECT_EQ(sql.rfind(std::string("INSERT INTO ") + tabla + " (", 0), 0u) << sql;
    // A new copy for each side, so the factor column of one does not remain in the list of the
    // other; each side ends with 26 columns.
    std::multiset<std::string> esperadas = comunes;
    esperadas.insert(factor);
    EXPECT_EQ(Conjunto(ColumnasInsertar(sql)), esperadas) << sql;
  }
}
