// A read of more than one slice (a day's) whose objects cannot be read as a
// page: each document ends as its own load does.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/core/consulta.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/pedido_cliente.h"
#include "business/users/vendedor.h"
#include "tests/support/company_database.h"

namespace {

// What a load leaves of an order and its seller.
std::string Estado(const TPedidoCliente& d) {
  const TVendedor& v = d.GetVendedor();
  return std::to_string(d.GetNuevo()) + std::to_string(d.GetModificado()) + " '" + d.GetErrorLectura() + "' " +
         v.DatosUsuario().Vendedor + " '" + v.Datos().Nombre + "'";
}

// The sellers' files table is gone, so no seller can be read. The walked read
// asks for the sellers before its first slice, and that read fails; the slices
// whose orders name no seller are handed out as those orders' own loads; the
// slice of the first order naming one fails with the error that order's own
// load fails with, and nothing after it is handed out.
TEST(LecturaRecorridaFallidaTest, AReadFailsWhereItsFirstDocumentsOwnLoadFails) {
  TCompanyTestDatabase db("lectura_recorrida_sin_ficheros_vendedor");
  db.Exec("DROP TABLE FICHERO_VENDEDOR");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("UPDATE OR INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('RV1', 'Uno') MATCHING (VENDEDOR_)");
  const char* vendedores[] = {nullptr, nullptr, "RV1", nullptr, "RV1"};
  for (int i = 0; i < 5; ++i)
    db.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, VENDEDOR_, SERVIDO) VALUES (9, 1, " +
            std::to_string(7801 + i) + ", " + (vendedores[i] == nullptr ? "NULL" : "'RV1'") + ", 0)");

  std::vector<std::string> solas;
  std::string fallo;
  for (int i = 0; i < 5; ++i) {
    TPedidoCliente sola;
    sola.GetSerie().Datos().Serie = 1;
    sola.Datos().Numero = 7801 + i;
    try {
      ASSERT_EQ(sola.Consultar(db.Query()), 1);
      EXPECT_EQ(vendedores[i], nullptr) << 7801 + i;
      solas.push_back(Estado(sola));
    } catch (const std::exception& e) {
      EXPECT_NE(vendedores[i], nullptr) << 7801 + i;
      if (fallo.empty()) fallo = e.what();
    }
  }
  ASSERT_NE(fallo.find("FICHERO_VENDEDOR"), std::string::npos) << fallo;

  std::vector<std::string> leidos;
  try {
    CargarDocumentosPorTramos<TPedidoCliente>(
        db.Query(),
        TConsulta("SELECT TIPO_, SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 9 AND SERIE_ = 1 "
                  "AND NUMEROSALIDA_ BETWEEN 7801 AND 7805 ORDER BY NUMEROSALIDA_"),
        [&](std::vector<std::unique_ptr<TPedidoCliente>>& tramo) {
          for (const auto& d : tramo) leidos.push_back(Estado(*d));
        },
        2);
    ADD_FAILURE() << "the read ended";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), fallo);
  }
  EXPECT_EQ(leidos, std::vector<std::string>(solas.begin(), solas.begin() + 2));
}

}  // namespace
