// The day pages of the sales documents (orders, quotes, delivery notes) load
// set-based: a day's answer equals, document by document, what each document
// answers loaded on its own (Consultar and its mapper), and a day of four
// documents of four customers and sellers runs as many statements as a day of
// two of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/documento_declarado.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "json/albaran_json.h"
#include "json/pedido_json.h"
#include "json/presupuesto_json.h"
#include "methods/documentos_dia.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/db/ib_statement.h"
#include "platform/db/ibx.h"
#include "platform/remote/heap.h"
#include "platform/remote/json_writer.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/company_database.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using json = nlohmann::ordered_json;

// What differs per kind: its day method, the inputs it takes past the filter,
// and its load and mapper for one document.
struct TClase {
  const char* nombre;
  int tipo;
  const char* metodo;
  json extra;  // inputs after the filter's, before `error`
  std::function<json(TIBQuery&, TIBQuery&, int numero)> solo;
};

template <class T>
std::function<json(TIBQuery&, TIBQuery&, int)> Solo(json (*mapper)(T&, TIBQuery&)) {
  return [mapper](TIBQuery& query, TIBQuery& aux, int numero) {
    T documento;
    documento.GetSerie().Datos().Serie = 1;
    documento.Datos().Numero = numero;
    if (documento.Consultar(query) == 0) return json::object();
    return mapper(documento, aux);
  };
}

const std::vector<TClase>& Clases() {
  static const std::vector<TClase> clases{
      {"orders", 9, "GetPedidosVentaDatosJSON", json::array({json::object()}), Solo<TPedidoCliente>(PedidoToJSON)},
      {"quotes", 8, "GetPresupuestosVentaJSON", json::array(), Solo<TPresupuesto>(PresupuestoToJSON)},
      {"delivery notes", 10, "GetAlbaranesVentaJSON", json::array({0}), Solo<TAlbaranVenta>(AlbaranToJSON)},
  };
  return clases;
}

// Customers 7701 (sub-account 1 with two vehicles: two rows of the header's
// join) to 7704 (7702 and 7703 with a contact the documents name, 7703 with a
// sub-account, 7704 with a shipping address), each sold by its own seller (V1
// to V4; V2 with units and default values); the documents of 7702 and 7704
// also name a prospect of their own (7712, 7714). The second line of each
// document has an offer: 771 (a discount with a scope and a window), 772 (an
// X-for-Y with a scope and two windows), 773 (a discount with neither) and 771
// again, by customer. Per kind, on 1 May 2031 one
// document of 7701 and one of 7702, on 2 May one of each customer, numbered
// kind*1000 + n, each with lines of PGB in size M (a stored breakdown with
// stock), PGA and PGC<c>, an advance with two movements (orders and notes),
// and one attachment on the first of each day. The third line is of an
// article of the customer's own (PGC0…PGC3; PGC1 a pack of two PGA; PGC2 in a
// unit that counts boxes, with a fee amount and a cost price); on 2 May
// the documents of 7703 and 7704 take the pack on a fourth line too, so the
// pack is on three lines of that day and on one of 1 May. On 4 May, per kind,
// a document of 7701 names PGA, the pack PGC1 and PGB (with its breakdown)
// both as stored and with a trailing blank (kConBlancos), beside one of 7702
// with PGA alone; 5 May holds the same two with every code as stored.
class DocumentosDiaPaginaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("documentos_dia_pagina");
    entorno_->AnadirEmpresa("PAG");
    std::vector<std::string> filas{
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('G1', 'Pagina')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7701, 'Pagina uno')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7702, 'Pagina dos')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7703, 'Pagina tres')",
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7704, 'Pagina cuatro')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (7702, 1, 'Ana')",
        "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (7703, 1, 'Eva')",
        "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (7704, 1, 'Muelle 4')",
        "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL) VALUES ('HG', 'Horas', 'S')",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V1', 'Uno')",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, MAGNITUD_) VALUES ('V2', 'Dos', 'HG')",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V3', 'Tres')",
        "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V4', 'Cuatro')",
        "INSERT INTO VEND_DEFVAL (VENDEDOR_, SERIE_, ALMACEN_) VALUES ('V2', 1, 'G1')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (7701, 1, 'Obra')",
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (7703, 1, 'Nave')",
        "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (7712, 'Posible dos')",
        "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (7714, 'Posible cuatro')",
        "INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION) VALUES (771, 1, 'P1')",
        "INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, DTO) VALUES (771, 1, 10)",
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO) VALUES (771, 'DTO', 'PGA')",
        "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (771, '09:00', '13:00')",
        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (772, 2)",
        "INSERT INTO OFERTA_XY (OFERTA_, TIPO_, X, Y) VALUES (772, 2, 3, 2)",
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO, APLICADTO, INCOFER) VALUES (772, 'XY', 'PGA', 1, 2)",
        "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (772, '16:00', '20:00')",
        "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (772, '08:00', '10:00')",
        "INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (773, 1)",
        "INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, DTO) VALUES (773, 1, 5)",
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO) VALUES ('G-1', 7701, 1)",
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO) VALUES ('G-2', 7701, 1)",
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLAG', 'Talla')",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLAG', 'M', 'M', 1)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGA', 'Aceite', 21, 21)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGB', 'Camiseta', 21, 21)",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PGB', 'TALLAG')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGC0', 'Cero', 21, 21)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGC1', 'Lote', 21, 21)",
        "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('QB', 'Cajas', 'S')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, MAGNITUD_, IMPTASA, PRECIOCOSTE) "
        "VALUES ('PGC2', 'Dos', 21, 21, 'QB', 0.5, 3)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGC3', 'Tres', 21, 21)",
        "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PGC1', 'Lote')",
        "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PGC1', 'PGA', 2)",
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (3, 'PGB')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('PGB', 3, 'TALLAG', 'M')",
        "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('PGB', 3, 'G1', 7)",
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLORG', 'Color')",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLORG', 'ROJO', 'Rojo', 1)",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLORG', 'AZUL', 'Azul', 2)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_) VALUES ('PGD', 'Polo', 21, 21)",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PGD', 'TALLAG')",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('PGD', 'COLORG')",
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (4, 'PGD')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('PGD', 4, 'COLORG', 'ROJO')",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('PGD', 4, 'TALLAG', 'M')",
        "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('PGD', 4, 'G1', 9)",
    };
    int vencimiento = 77000;
    for (const TClase& k : Clases()) {
      int n = 0;
      for (const auto& [dia, clientes] : {std::pair{"01", 2}, std::pair{"02", 4}})
        for (int c = 0; c < clientes; ++c) {
          const int cliente = 7701 + c;
          const int numero = k.tipo * 1000 + ++n;
          const std::string clave = std::to_string(k.tipo) + ", 1, " + std::to_string(numero);
          filas.push_back("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, "
                          "VENDEDOR_, SERVIDO, SUBCUENTA, NUMEROCONT_, POSIBLECLIENTE_, ANTICIPO, ANTICIPOTOTAL) "
                          "VALUES (" + clave + ", " + std::to_string(cliente) + ", '2031-05-" + dia +
                          " 10:00:00', 'G1', 'V" + std::to_string(c + 1) + "', 0, " + (c % 2 == 0 ? "1" : "NULL") +
                          ", " + (c == 1 || c == 2 ? "1" : "NULL") + ", " +
                          (c % 2 == 1 ? std::to_string(7711 + c) : std::string("0")) + ", 5, 5)");
          const std::string articulos[] = {"PGB", "PGA", "PGC" + std::to_string(c), "PGC1"};
          const int lineas = dia == std::string("02") && c >= 2 ? 4 : 3;
          for (int l = 0; l < lineas; ++l)
            filas.push_back("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, "
                            "CANT_PEDIDA, CANT_SERVIDA, ALMACEN_, OFERTA_) VALUES (" + clave + ", " +
                            std::to_string(l) + ", '" + articulos[l] + "', " + std::to_string(l + 1) + ", " +
                            std::to_string(l + 1) + ", " + std::to_string(l + 1) + ", 'G1', " +
                            (l == 1 ? std::to_string(771 + c % 3) : std::string("NULL")) + ")");
          filas.push_back("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, "
                          "ARTICULO_, VALOR_) VALUES (" + clave + ", 0, 'TALLAG', 3, 'PGB', 'M')");
          if (c == 0)
            filas.push_back("INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH) VALUES (" +
                            clave + ", 'Foto', 'foto.jpg')");
          if (k.tipo == 8) continue;
          const std::string v = std::to_string(++vencimiento);
          filas.push_back("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, TIPOPAGO, "
                          "VENDEDOR_) VALUES (" + v + ", 'A', '2031-05-" + dia + "', 'Anticipo', 5, 'N', 'EF', 'V1')");
          filas.push_back("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
                          "VALUES (" + v + ", " + std::to_string(cliente) + ", 1, " + std::to_string(numero) + ", " +
                          std::to_string(k.tipo) + ", 1)");
          for (const int m : {1, 2})
            filas.push_back("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, "
                            "HABER, SUBTIPO, VENDEDOR_) VALUES (" + v + ", " + std::to_string(m) + ", '2031-05-" +
                            dia + "', 'C', 'Anticipo', " + (m == 1 ? "5, 0" : "0, 5") + ", 'A', 'V1')");
        }
    }
    // In a block of their own: one block holds at most 256 table contexts.
    std::string blancos = "EXECUTE BLOCK AS BEGIN ";
    const auto fila = [&blancos](const std::string& sentencia) { blancos += sentencia + "; "; };
    for (const TClase& k : Clases())
      for (const auto& [dia, blanco] : {std::pair{"04", " "}, std::pair{"05", ""}}) {
        const int base = k.tipo * 1000 + (*blanco != '\0' ? 20 : 30);
        const std::vector<std::vector<std::string>> documentos{
            {"PGA", std::string("PGA") + blanco, "PGC1", std::string("PGC1") + blanco, "PGB",
             std::string("PGB") + blanco},
            {"PGA"}};
        for (std::size_t d = 0; d < documentos.size(); ++d) {
          const std::string clave = std::to_string(k.tipo) + ", 1, " + std::to_string(base + static_cast<int>(d));
          fila("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, "
               "SERVIDO) VALUES (" + clave + ", " + std::to_string(7701 + d) + ", '2031-05-" + dia +
               " 10:00:00', 'G1', 'V1', 0)");
          for (std::size_t l = 0; l < documentos[d].size(); ++l) {
            const std::string articulo = "'" + documentos[d][l] + "'";
            fila("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, "
                 "CANT_SERVIDA, ALMACEN_) VALUES (" + clave + ", " + std::to_string(l) + ", " + articulo +
                 ", 1, 1, 1, 'G1')");
            if (documentos[d][l].starts_with("PGB"))
              fila("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, "
                   "ARTICULO_, VALOR_) VALUES (" + clave + ", " + std::to_string(l) + ", 'TALLAG', 3, " + articulo +
                   ", 'M')");
          }
        }
      }
    // On 7 May, per kind, a document of 7701 (kind*1000 + 40) with two lines of
    // PGD whose value rows are stored against the order of their property
    // codes (TALLAG before COLORG): the stored breakdown 4 (ROJO, M), and one
    // of no stored breakdown (AZUL, M).
    for (const TClase& k : Clases()) {
      const std::string clave = std::to_string(k.tipo) + ", 1, " + std::to_string(k.tipo * 1000 + 40);
      fila("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO) "
           "VALUES (" + clave + ", 7701, '2031-05-07 10:00:00', 'G1', 'V1', 0)");
      for (const auto& [l, desglose, color] : {std::tuple{0, 4, "ROJO"}, std::tuple{1, 0, "AZUL"}}) {
        const std::string linea = clave + ", " + std::to_string(l);
        fila("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, "
             "CANT_SERVIDA, ALMACEN_) VALUES (" + linea + ", 'PGD', 1, 1, 1, 'G1')");
        for (const auto& [propiedad, valor] : {std::pair{"TALLAG", std::string("M")}, std::pair{"COLORG", std::string(color)}})
          fila("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, "
               "VALOR_, VALOR_LIN) VALUES (" + linea + ", '" + propiedad + "', " + std::to_string(desglose) +
               ", 'PGD', '" + valor + "', '" + valor + " " + propiedad + "')");
      }
    }
    // A day of more orders than one slice holds: 9/1/9701… of 7702 on 3 May, one
    // line each (its number as quantity).
    filas.push_back("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(kMuchos) +
                    ") DO BEGIN INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, "
                    "VENDEDOR_, SERVIDO) VALUES (9, 1, 9701 + :I, 7702, '2031-05-03 10:00:00', 'G1', 'V1', 0); "
                    "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
                    "VALUES (9, 1, 9701 + :I, 0, 'PGA', 9701 + :I, 9701 + :I); I = I + 1; END END");
    // A day of more quotes than one slice holds: 8/1/8701… on 9 May, of 7701 to
    // 7704 in turn (with their sellers and prospects), from warehouses G1 and G2
    // in turn, every third with a carriage VAT type; those past the first slice
    // name a seller, warehouse, prospect and VAT type no quote before names.
    for (const char* fila : {"INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('G2', 'Segundo')",
                             "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('G3', 'Tercero')",
                             "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V5', 'Cinco')",
                             "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (7716, 'Posible seis')",
                             "INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4)"})
      filas.insert(filas.end() - 1, fila);
    const std::string presupuestos =
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C INTEGER; DECLARE T INTEGER; BEGIN WHILE (I < " +
        std::to_string(kPresupuestosRecorridos) +
        ") DO BEGIN C = MOD(:I, 4); T = IIF(:I >= 64, 1, 0); INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, "
        "NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, SERVIDO, POSIBLECLIENTE_, CODIVAPORTES) VALUES (8, 1, "
        "8701 + :I, 7701 + :C, '2031-05-09 10:00:00', IIF(:T = 1, 'G3', IIF(MOD(:I, 2) = 0, 'G1', 'G2')), "
        "IIF(:T = 1, 'V5', 'V' || (:C + 1)), 0, IIF(:T = 1, 7716, IIF(MOD(:C, 2) = 1, 7711 + :C, 0)), "
        "IIF(:T = 1, 10, IIF(MOD(:I, 3) = 0, 21, NULL))); "
        "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA) "
        "VALUES (8, 1, 8701 + :I, 0, 'PGA', 1, 1); I = I + 1; END END";
    std::string bloque = "EXECUTE BLOCK AS BEGIN ";
    for (std::size_t i = 0; i + 1 < filas.size(); ++i) bloque += filas[i] + "; ";
    // Days of 2, 64, 65 and 1,000 orders (kTamanos), each of a customer of its
    // own numbered as the order and of a seller of its own (the number less
    // 28,000; every second customer with a contact, a shipping address and a
    // sub-account the order names), with a line of PGA (with the offers 771 to
    // 773 in turn, of two kinds, but every fourth) and one of PGB in size M;
    // every third order with an advance of two movements. Beside each order,
    // a delivery note of the same number, customer and seller, every second
    // one invoiced to an invoice of its own (series 1, the same number) with a
    // signature.
    std::vector<std::string> tamanos;
    for (const TTamano& t : kTamanos)
      tamanos.push_back(
          "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N INTEGER; DECLARE P INTEGER; BEGIN WHILE (I < " +
          std::to_string(t.documentos) + ") DO BEGIN N = " + std::to_string(t.primero) +
          " + :I; P = MOD(:I, 2); "
          "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (:N, 'Cliente ' || :N); "
          "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES (:N - 28000, 'Vendedor ' || :N); "
          "IF (P = 0) THEN BEGIN "
          "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (:N, 1, 'Contacto ' || :N); "
          "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (:N, 1, 'Calle ' || :N); "
          "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (:N, 1, 'Obra ' || :N); END "
          "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, "
          "SERVIDO, SUBCUENTA, NUMEROCONT_, ANTICIPO, ANTICIPOTOTAL) VALUES (9, 1, :N, :N, '" + t.fecha +
          " 10:00:00', 'G1', :N - 28000, 0, IIF(:P = 0, 1, NULL), IIF(:P = 0, 1, NULL), 5, 5); "
          "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, ALMACEN_, "
          "OFERTA_) VALUES (9, 1, :N, 0, 'PGA', 1, 1, 'G1', IIF(MOD(:I, 4) = 3, NULL, 771 + MOD(:I, 3))); "
          "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_PEDIDA, ALMACEN_) "
          "VALUES (9, 1, :N, 1, 'PGB', 2, 2, 'G1'); "
          "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
          "VALUES (9, 1, :N, 1, 'TALLAG', 3, 'PGB', 'M'); "
          "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, VENDEDOR_, "
          "FACTURADO, SERIEFAC_, NUMEROFAC_) VALUES (10, 1, :N, :N, '" + t.fecha + " 10:00:00', 'G1', :N - 28000, "
          "IIF(:P = 0, 'S', 'N'), IIF(:P = 0, 1, NULL), IIF(:P = 0, :N, NULL)); "
          "IF (P = 0) THEN INSERT INTO FACTURA (SERIE_, FACTURA_, FV_FIRMA, FV_FECHAFIRMA) VALUES (1, :N, "
          "x'" + std::string(kFirma) + "', '" + t.fecha + " 17:05:00'); "
          "IF (MOD(:I, 3) = 0) THEN BEGIN "
          "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, TIPOPAGO, VENDEDOR_) "
          "VALUES (:N, 'A', '" + t.fecha + "', 'Anticipo', 5, 'N', 'EF', 'V1'); "
          "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
          "VALUES (:N, :N, 1, :N, 9, 1); "
          "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO, "
          "VENDEDOR_) VALUES (:N, 1, '" + t.fecha + "', 'C', 'Anticipo', 5, 0, 'A', 'V1'); "
          "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO, "
          "VENDEDOR_) VALUES (:N, 2, '" + t.fecha + "', 'C', 'Anticipo', 0, 5, 'A', 'V1'); END "
          "I = I + 1; END END");
    entorno_->Ejecutar("PAG", {bloque + "END", filas.back(), presupuestos, blancos + "END"});
    for (const std::string& dia : tamanos) entorno_->Ejecutar("PAG", {dia});
    cliente_ = new TClienteExportaciones(*entorno_, "PAG");
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The kind's day method for `fecha` and customers 7701 to `hasta`, and the
  // statements it ran; with `bruto`, the answer's bytes are added to it.
  static std::pair<json, TSentenciasVistas> Dia(const TClase& k, const char* fecha, std::string* bruto = nullptr,
                                                int hasta = 7704) {
    json entradas = {7701, hasta, "", "", fecha, "", ""};
    for (const json& e : k.extra) entradas.push_back(e);
    entradas.push_back("lo que sea");
    TVigiaSentencias vigia;
    const TExportado r = cliente_->Llamar(k.metodo, entradas);
    const TSentenciasVistas sentencias = vigia.Vistas();
    EXPECT_EQ(r.error, "") << k.nombre << " " << fecha;
    if (bruto != nullptr) *bruto += std::string(k.metodo) + " " + fecha + "\n" + r.bruto + "\n";
    return {r.lista, sentencias};
  }

  // Document `numero` of kind `k` loaded alone, as its mapper answers it.
  static json Solo(const TClase& k, int numero) {
    TIBDatabase bd;
    AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
    TIBTransaction t(&bd);
    TIBQuery query(&bd, &t), aux(&bd, &t);
    return k.solo(query, aux, numero);
  }

  static constexpr int kMuchos = 150;
  static constexpr int kPresupuestosRecorridos = 70;
  // A 2×2 picture: a signature the notes' invoices hold.
  static constexpr const char* kFirma =
      "89504E470D0A1A0A0000000D494844520000000200000002080000000057DD52F80000000E49444154789C63606060F8FF1F0003"
      "0301FF3287036A0000000049454E44AE426082";
  static constexpr int kUltimoCliente = 39999;
  struct TTamano {
    const char* fecha;
    int documentos;
    int primero;
  };
  static constexpr TTamano kTamanos[] = {{"2031-06-01", 2, 30000},
                                         {"2031-06-02", 64, 30100},
                                         {"2031-06-04", 65, 30200},
                                         {"2031-06-03", 1000, 31000}};
  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* DocumentosDiaPaginaTest::entorno_ = nullptr;
TClienteExportaciones* DocumentosDiaPaginaTest::cliente_ = nullptr;

TEST_F(DocumentosDiaPaginaTest, ADayAnswersAsEachDocumentLoadedAloneInStatementsThatDoNotGrowWithThePage) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  std::string bruto;  // every answer byte for byte
  for (const TClase& k : Clases()) {
    SCOPED_TRACE(k.nombre);
    const auto [dos, sentenciasDos] = Dia(k, "2031-05-01 00:00:00.000", &bruto);
    const auto [cuatro, sentenciasCuatro] = Dia(k, "2031-05-02 00:00:00.000", &bruto);
    ASSERT_EQ(dos.size(), 2u);
    ASSERT_EQ(cuatro.size(), 4u);
    EXPECT_EQ(sentenciasCuatro, sentenciasDos);
    int conFicheros = 0, conPack = 0;
    for (const json& documento : cuatro) {
      conFicheros += documento.at("tiene_ficheros") == "S";
      const int numero = std::stoi(documento.at("documento_").get<std::string>());
      EXPECT_EQ(documento, k.solo(query, aux, numero)) << numero;
      const json& lineas = documento.at("lineas_documento");
      ASSERT_EQ(lineas.size(), numero % 1000 > 4 ? 4u : 3u) << numero;
      for (const json& linea : lineas) conPack += linea.at("articulo_") == "PGC1";
      if (k.tipo != 8) {
        EXPECT_EQ(documento.at("anticipos").size(), 1u) << numero;
      }
    }
    EXPECT_EQ(conFicheros, 1);
    EXPECT_EQ(conPack, 3);
  }
  ComprobarFijado("documentos_dia_ventas.txt", bruto);
}

// A document whose lines name one article as stored and with trailing blanks
// (the database's one code): the day answers every document, each line as the
// document loaded alone answers it, in the statements of the same day with
// every code as stored.
TEST_F(DocumentosDiaPaginaTest, ADayWithACodeSpelledWithTrailingBlanksAnswersEveryDocumentAsAlone) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  for (const TClase& k : Clases()) {
    SCOPED_TRACE(k.nombre);
    const auto [conBlancos, sentenciasConBlancos] = Dia(k, "2031-05-04 00:00:00.000");
    const auto [comoGuardados, sentenciasComoGuardados] = Dia(k, "2031-05-05 00:00:00.000");
    ASSERT_EQ(conBlancos.size(), 2u);
    ASSERT_EQ(comoGuardados.size(), 2u);
    EXPECT_EQ(sentenciasConBlancos, sentenciasComoGuardados);
    for (const json& documento : conBlancos) {
      const int numero = std::stoi(documento.at("documento_").get<std::string>());
      EXPECT_EQ(documento, k.solo(query, aux, numero)) << numero;
    }
    const json& lineas = conBlancos[0].at("lineas_documento");
    ASSERT_EQ(lineas.size(), 6u);
    // Each line keeps its own spelling; the breakdown reaches both.
    EXPECT_EQ(lineas[0].at("articulo_"), "PGA");
    EXPECT_EQ(lineas[1].at("articulo_"), "PGA ");
    ASSERT_TRUE(lineas[5].contains("desglose_seleccionado"));
    EXPECT_EQ(lineas[5].at("desglose_seleccionado").at("valores"), lineas[4].at("desglose_seleccionado").at("valores"));
  }
}

// A line's value rows, whatever order they are stored in, make its breakdown
// in the order of their property codes, as a document loaded alone reads them:
// the stored breakdown they name is selected, and a combination of none is
// a new breakdown with its values in that order.
TEST_F(DocumentosDiaPaginaTest, ALinesValueRowsMakeItsBreakdownInTheOrderOfTheirProperties) {
  for (const TClase& k : Clases()) {
    SCOPED_TRACE(k.nombre);
    const json dia = Dia(k, "2031-05-07 00:00:00.000").first;
    ASSERT_EQ(dia.size(), 1u);
    EXPECT_EQ(dia[0], Solo(k, k.tipo * 1000 + 40));
    const json& lineas = dia[0].at("lineas_documento");
    ASSERT_EQ(lineas.size(), 2u);
    for (const auto& [l, desglose, color] : {std::tuple{0u, "4", "ROJO"}, std::tuple{1u, "0", "AZUL"}}) {
      SCOPED_TRACE(l);
      ASSERT_TRUE(lineas[l].contains("desglose_seleccionado"));
      const json& seleccionado = lineas[l].at("desglose_seleccionado");
      EXPECT_EQ(seleccionado.at("desglose_"), desglose);
      ASSERT_EQ(seleccionado.at("valores").size(), 2u);
      EXPECT_EQ(seleccionado.at("valores")[0].at("propiedad_"), "COLORG");
      EXPECT_EQ(seleccionado.at("valores")[0].at("valor"), color);
      EXPECT_EQ(seleccionado.at("valores")[1].at("propiedad_"), "TALLAG");
    }
  }
}

// A day longer than a slice of loaded documents: every order answers once, with
// its own line, as it answers alone.
TEST_F(DocumentosDiaPaginaTest, ADayOfManySlicesAnswersEveryDocumentOnceAsAlone) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  const TClase& pedidos = Clases().front();
  const json dia = Dia(pedidos, "2031-05-03 00:00:00.000").first;
  ASSERT_EQ(dia.size(), static_cast<std::size_t>(kMuchos));
  std::vector<int> numeros;
  for (const json& pedido : dia) {
    const int numero = std::stoi(pedido.at("documento_").get<std::string>());
    numeros.push_back(numero);
    ASSERT_EQ(pedido.at("lineas_documento").size(), 1u) << numero;
    EXPECT_EQ(std::stoi(pedido.at("lineas_documento")[0].at("cantidad").get<std::string>()), numero);
  }
  std::sort(numeros.begin(), numeros.end());
  for (int i = 0; i < kMuchos; ++i) EXPECT_EQ(numeros[static_cast<std::size_t>(i)], 9701 + i);
  for (const std::size_t i : {std::size_t{0}, std::size_t{63}, std::size_t{64}, dia.size() - 1}) {
    const int numero = std::stoi(dia[i].at("documento_").get<std::string>());
    EXPECT_EQ(dia[i], pedidos.solo(query, aux, numero)) << numero;
  }
}

// A day's statements do not grow with its orders, nor with the customers,
// sellers, advances and offers they name: a day of one slice (2 or 64 orders)
// runs as many as any other of one slice, and a day of many slices (65 or
// 1,000) as many as any other of many, each table read once for the whole day
// (the headers twice: their own rows alone for the objects they name, then
// walked with their joined tables, which are read once). Each
// order is of a customer and a seller of its own; its first, second and last
// orders answer as they answer alone.
TEST_F(DocumentosDiaPaginaTest, ADaysStatementsAreAsManyWhateverItsDocuments) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t), aux(&bd, &t);
  const TClase& pedidos = Clases().front();
  std::vector<TSentenciasVistas> vistas;
  for (const TTamano& tamano : kTamanos) {
    SCOPED_TRACE(tamano.documentos);
    const auto [dia, sentencias] =
        Dia(pedidos, (std::string(tamano.fecha) + " 00:00:00.000").c_str(), nullptr, kUltimoCliente);
    ASSERT_EQ(dia.size(), static_cast<std::size_t>(tamano.documentos));
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, dia.size() - 1}) {
      const int numero = std::stoi(dia[i].at("documento_").get<std::string>());
      EXPECT_EQ(numero, tamano.primero + static_cast<int>(i));
      ASSERT_EQ(dia[i].at("lineas_documento").size(), 2u) << numero;
      EXPECT_EQ(dia[i], pedidos.solo(query, aux, numero)) << numero;
    }
    vistas.push_back(sentencias);
  }
  EXPECT_EQ(vistas[1], vistas[0]);  // 64 orders as 2
  EXPECT_EQ(vistas[3], vistas[2]);  // 1,000 orders as 65
  for (std::size_t i = 0; i < vistas.size(); ++i) {
    const auto cabeceras = [&](std::string_view inicio) {
      return std::count_if(vistas[i].textos.begin(), vistas[i].textos.end(),
                           [&](const std::string& texto) { return texto.starts_with(inicio); });
    };
    EXPECT_EQ(cabeceras("SELECT * FROM SALIDAALMACEN S LEFT OUTER JOIN FORMAPAGO"), 1) << ::testing::PrintToString(vistas[i]);
    EXPECT_EQ(cabeceras("SELECT S.TIPO_, S.SERIE_, S.NUMEROSALIDA_, S.CLIENTE_,"), kTamanos[i].documentos > 64 ? 1 : 0) << ::testing::PrintToString(vistas[i]);
  }
}

// A day of more than one slice asks for every object its headers name (sellers,
// warehouses, carriage VAT types, customers, prospects) before its first slice:
// each table is read once for the whole day, and each quote answers as alone.
TEST_F(DocumentosDiaPaginaTest, AWalkedDayReadsEachObjectItsHeadersNameOnce) {
  const TClase& presupuestos = Clases()[1];
  const auto [dia, sentencias] = Dia(presupuestos, "2031-05-09 00:00:00.000");
  ASSERT_EQ(dia.size(), static_cast<std::size_t>(kPresupuestosRecorridos));
  for (const json& presupuesto : dia) {
    const int numero = std::stoi(presupuesto.at("documento_").get<std::string>());
    EXPECT_EQ(presupuesto, Solo(presupuestos, numero)) << numero;
  }
  for (const char* tabla : {"VENDEDOR", "ALMACEN", "IVA", "CLIENTE", "POSIBLECLIENTE"}) {
    const std::string desde = std::string("FROM ") + tabla + " ";
    EXPECT_EQ(std::count_if(sentencias.textos.begin(), sentencias.textos.end(),
                            [&](const std::string& texto) { return texto.find(desde) != std::string::npos; }),
              1)
        << tabla << ::testing::PrintToString(sentencias);
  }
}

// The customers' notes and attached files, which no day answer writes, are
// not read by a day of one slice of any kind, nor by one of many slices (the
// orders' and notes' day of 1,000).
TEST_F(DocumentosDiaPaginaTest, ADayReadsNeitherItsCustomersNotesNorTheirFiles) {
  for (const TClase& k : Clases()) {
    for (const auto& [fecha, hasta] : {std::pair{"2031-05-02 00:00:00.000", 7704},
                                       std::pair{"2031-06-03 00:00:00.000", kUltimoCliente}}) {
      if (k.tipo == 8 && hasta == kUltimoCliente) continue;  // no quotes on that day
      SCOPED_TRACE(std::string(k.nombre) + " " + fecha);
      const auto [dia, sentencias] = Dia(k, fecha, nullptr, hasta);
      ASSERT_FALSE(dia.empty());
      for (const std::string& texto : sentencias.textos) {
        EXPECT_EQ(texto.find("FROM OBSERVACIONES"), std::string::npos) << texto;
        EXPECT_EQ(texto.find("FROM FICHERO_CLIENTE"), std::string::npos) << texto;
      }
    }
  }
}

// The same for the delivery notes of those days, all in one call: the
// invoices their invoiced notes name are read once for the call, whatever its
// slices, each note answering with its own invoice's signature.
TEST_F(DocumentosDiaPaginaTest, ANotesDaysStatementsAreAsManyWhateverItsNotesAndInvoices) {
  const TClase& albaranes = Clases().back();
  cliente_->TamanoPagina("NumDocs", 2000);
  std::vector<TSentenciasVistas> vistas;
  for (const TTamano& tamano : kTamanos) {
    SCOPED_TRACE(tamano.documentos);
    const auto [dia, sentencias] =
        Dia(albaranes, (std::string(tamano.fecha) + " 00:00:00.000").c_str(), nullptr, kUltimoCliente);
    ASSERT_EQ(dia.size(), static_cast<std::size_t>(tamano.documentos));
    for (std::size_t i = 0; i < dia.size(); ++i) {
      const int numero = tamano.primero + static_cast<int>(i);
      ASSERT_EQ(dia[i].at("documento_"), std::to_string(numero));
      const bool facturada = i % 2 == 0;
      EXPECT_EQ(dia[i].at("facturado"), facturada ? "S" : "N") << numero;
      ASSERT_EQ(dia[i].contains("firma_fac"), facturada) << numero;
      if (facturada) {
        EXPECT_EQ(dia[i].at("documento_fac"), std::to_string(numero));
        EXPECT_EQ(dia[i].at("fecha_firma_fac"), std::string(tamano.fecha).substr(8, 2) + "/" +
                                                     std::string(tamano.fecha).substr(5, 2) + "/" +
                                                     std::string(tamano.fecha).substr(0, 4) + " 17:05:00");
      }
    }
    vistas.push_back(sentencias);
  }
  cliente_->TamanoPagina("NumDocs", 50);
  EXPECT_EQ(vistas[1], vistas[0]);  // 64 notes as 2
  EXPECT_EQ(vistas[3], vistas[2]);  // 1,000 notes as 65
}

// A page's document builds its customer only when asked for, and then holds
// the customer a lone load gives it: the stored customer with the data the
// document printed, and its contacts.
TEST_F(DocumentosDiaPaginaTest, APageDocumentsCustomerIsBuiltWhenAskedAsALoneLoadHasIt) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t);
  entorno_->Ejecutar("PAG", {"UPDATE SALIDAALMACEN SET NIFCLI = 'B7', NOMCOMERCIALCLI = 'Impreso', "
                             "POBLACIONCLI = 'Vigo' WHERE TIPO_ = 10 AND NUMEROSALIDA_ = 10004"});
  const auto notas = CargarDocumentos<TAlbaranVenta>(
      query, TConsulta("SELECT * FROM SALIDAALMACEN WHERE TIPO_ = 10 AND NUMEROSALIDA_ BETWEEN 10003 AND 10006 "
                       "ORDER BY NUMEROSALIDA_"));
  ASSERT_EQ(notas.size(), 4u);
  for (const auto& nota : notas) {
    ASSERT_TRUE(nota);
    const int numero = nota->Datos().Numero;
    SCOPED_TRACE(numero);
    EXPECT_FALSE(nota->ReferenciaCliente().Construido());
    EXPECT_EQ(nota->NumeroCliente(), 7701 + (numero - 10003));
    TAlbaranVenta sola;
    sola.GetSerie().Datos().Serie = 1;
    sola.Datos().Numero = numero;
    ASSERT_EQ(sola.Consultar(query) > 0, true);
    const TCliente& esperado = sola.GetCliente();
    const TCliente& cliente = nota->GetCliente();
    EXPECT_EQ(cliente.Datos().Cliente, esperado.Datos().Cliente);
    for (auto campo : {&TDatosCliente::Nif, &TDatosCliente::Nombre, &TDatosCliente::NomComercial,
                       &TDatosCliente::Direccion, &TDatosCliente::CPostal, &TDatosCliente::Poblacion,
                       &TDatosCliente::NombreProvincia, &TDatosCliente::TipoOper, &TDatosCliente::Tarifa})
      EXPECT_EQ(cliente.Datos().*campo, esperado.Datos().*campo);
    EXPECT_EQ(cliente.GetVendedor().DatosUsuario().Vendedor, esperado.GetVendedor().DatosUsuario().Vendedor);
    EXPECT_EQ(cliente.GetFormaPago().Datos().FormaPago, esperado.GetFormaPago().Datos().FormaPago);
    ASSERT_EQ(cliente.Contactos().GetCount(), esperado.Contactos().GetCount());
    for (int i = 0; i < cliente.Contactos().GetCount(); ++i)
      EXPECT_EQ(cliente.Contactos().GetItem(i).DatosContacto().Nombre, esperado.Contactos().GetItem(i).DatosContacto().Nombre);
    EXPECT_EQ(nota->GetContacto().DatosContacto().Nombre, sola.GetContacto().DatosContacto().Nombre);
    EXPECT_EQ(nota->GetDireccionEnvio().GetCliente(), &cliente);
  }
  EXPECT_EQ(notas[1]->GetCliente().Datos().Nif, "B7");
  EXPECT_EQ(notas[1]->GetCliente().Datos().NomComercial, "Impreso");
  EXPECT_EQ(notas[1]->GetCliente().Datos().Poblacion, "Vigo");
}

}  // namespace

namespace {

// The lines of a page whose rows give their article the same values share one
// article object; a line whose own cost price differs holds its own, and a line
// that changes its article changes it alone.
TEST_F(DocumentosDiaPaginaTest, APagesLinesShareTheirArticleAndAChangeStaysOnItsLine) {
  TIBDatabase bd;
  AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa("PAG"));
  TIBTransaction t(&bd);
  TIBQuery query(&bd, &t);
  const auto notas = CargarDocumentos<TAlbaranVenta>(
      query, TConsulta("SELECT * FROM SALIDAALMACEN WHERE TIPO_ = 10 AND NUMEROSALIDA_ BETWEEN 10003 AND 10006 "
                       "ORDER BY NUMEROSALIDA_"));
  std::map<std::string, std::vector<TLineaAlmacen*>> porArticulo;
  for (const auto& nota : notas)
    for (int i = 0; i < nota->Lineas().GetCount(); ++i) {
      TLineaAlmacen& linea = nota->Lineas().GetItem(i);
      porArticulo[std::as_const(linea).GetArticulo().Datos().Articulo].push_back(&linea);
    }
  const auto mismo = std::ranges::find_if(porArticulo, [](const auto& par) { return par.second.size() > 1; });
  ASSERT_NE(mismo, porArticulo.end()) << "the page's notes name no article twice";
  const std::vector<TLineaAlmacen*>& lineas = mismo->second;
  const TArticulo& compartido = std::as_const(*lineas[0]).GetArticulo();
  for (const TLineaAlmacen* linea : lineas) EXPECT_EQ(&linea->GetArticulo(), &compartido);

  // A change through one line gives it its own copy; the others keep the page's.
  TLineaAlmacen& cambiada = *lineas[1];
  const std::string nombre = compartido.Datos().Nombre;
  cambiada.GetArticulo().Datos().Nombre = "Sólo esta línea";
  EXPECT_NE(&std::as_const(cambiada).GetArticulo(), &compartido);
  EXPECT_EQ(std::as_const(cambiada).GetArticulo().Datos().Articulo, compartido.Datos().Articulo);
  EXPECT_EQ(std::as_const(cambiada).GetArticulo().GetCargado(), compartido.GetCargado());
  EXPECT_EQ(compartido.Datos().Nombre, nombre);
  EXPECT_EQ(std::as_const(*lineas[0]).GetArticulo().Datos().Nombre, nombre);
}

// A day of `documentos` documents of `resto` bytes (the first of `primero`)
// written into a list in slices of `porTramo`, its room taken by TEspacioTramos
// (told the day's count when `dia`): whether the text holds every byte in
// order, the elements counted, the slices, how many times the text moved to a
// new block after the first document, and the text's size and capacity.
struct TDiaEscrito {
  bool bytes;
  std::size_t elementos, tramos, crecidos, tamano, capacidad;
};
TDiaEscrito EscribirDia(std::size_t primero, std::size_t resto, std::size_t documentos, std::size_t porTramo,
                        bool dia) {
  heap::FreeTextsAside();  // a block set aside by another answer would hide the growth
  std::string texto;
  std::string esperado = std::string(16, ' ') + '[';
  TListaJSON lista;
  lista.Enlazar(texto, 16);
  documentos_dia_detail::TEspacioTramos espacio(lista);
  if (dia) espacio.Dia(documentos);
  std::size_t tramos = 0, crecidos = 0;
  const char* bloque = nullptr;
  for (std::size_t d = 0; d < documentos; ++tramos) {
    const std::size_t n = std::min(porTramo, documentos - d);
    for (std::size_t i = 0; i < n; ++i, ++d) {
      const std::string relleno(d == 0 ? primero : resto, static_cast<char>('a' + d % 26));
      const std::size_t antes = espacio.Antes();
      lista.EscribirObjeto([&](JsonObjectWriter& objeto) { objeto.Text("d", relleno); });
      espacio.Escrito(antes, i, n);
      esperado += (d == 0 ? "{\"d\":\"" : ",{\"d\":\"") + relleno + "\"}";
      if (d > 0 && texto.data() != bloque) ++crecidos;
      bloque = texto.data();
    }
  }
  return {texto == esperado, lista.size(), tramos, crecidos, texto.size(), texto.capacity()};
}

// A day's answer text taken slice by slice as its documents are written: every
// byte in order and each document counted; once the first slice has its room,
// the text's block grows at most once a slice and ends no larger than twice
// the text, whether the first document is as large as the rest or twice it, or
// the last slice is short.
TEST(EspacioTramos, ADaysTextHoldsItsBytesInNoMoreThanDoublingWouldTake) {
  const struct {
    const char* nombre;
    std::size_t primero, resto, documentos, porTramo;
  } casos[] = {
      {"the first document as large as the rest", 30000, 30000, 200, 64},
      {"the first document twice the rest", 60000, 30000, 200, 64},
      {"small documents, a short last slice", 2000, 1500, 70, 64},
      {"slices of 24", 40000, 36000, 200, 24},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TDiaEscrito e = EscribirDia(c.primero, c.resto, c.documentos, c.porTramo, false);
    EXPECT_EQ(e.elementos, c.documentos);
    EXPECT_TRUE(e.bytes) << e.tamano << " bytes";
    EXPECT_LE(e.crecidos, e.tramos);
    EXPECT_LE(e.capacidad, 2 * e.tamano);
  }
}

// Told the day's count, its text takes its block once, after the first
// document: every byte in order, and no copy of the text at all while no later
// document outgrows the first; one that does grows it as an untold day would.
TEST(EspacioTramos, ADayOfKnownCountTakesItsBlockOnceAfterItsFirstDocument) {
  const struct {
    const char* nombre;
    std::size_t primero, resto, documentos, porTramo, crecidosMaximo;
  } casos[] = {
      {"the first document as large as the rest", 30000, 30000, 200, 64, 0},
      {"the first document twice the rest", 60000, 30000, 200, 24, 0},
      {"one slice", 2000, 1500, 40, 64, 0},
      {"later documents larger than the first", 20000, 30000, 200, 24, 8},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TDiaEscrito e = EscribirDia(c.primero, c.resto, c.documentos, c.porTramo, true);
    EXPECT_EQ(e.elementos, c.documentos);
    EXPECT_TRUE(e.bytes) << e.tamano << " bytes";
    EXPECT_LE(e.crecidos, c.crecidosMaximo);
    EXPECT_LE(e.capacidad, 2 * e.tamano);
  }
}

}  // namespace
