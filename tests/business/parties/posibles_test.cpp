// Prospective customers and suppliers against the demo company: the next free
// prospect number, the forms their inserts and updates store, how a row is read,
// and a prospective supplier turned into a supplier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

// Adds the server's date to the demo company fixture, for the registration dates that the two
// inserts below fill in themselves.
class PosiblesTest : public TEmpresaTest {
 protected:
  // Asks the database rather than the local clock, and gets the date as the same text Filas gives
  // for a date column, so the two compare directly. RDB$DATABASE has a single row, which makes
  // [0][0] valid.
  static std::string Hoy() { return Filas("SELECT CURRENT_DATE FROM RDB$DATABASE")[0][0]; }
};

TEST_F(PosiblesTest, TheNextProspectNumberIsTheFirstGapUpToTheCeiling) {
  // The expected numbers fit one rule: sort the keys and take the first position whose key is
  // greater than the position, else the count plus one. With 1, 2, 4 the third key is 4, so 3 is
  // free. With 0, 1, 2 no key exceeds its position, so the answer is 4 although 3 is unused.
  struct Caso {
    const char* que;
    std::vector<int> claves;
    int libre;
  } casos[] = {
      {"empty", {}, 1},
      {"1, 2, 4", {1, 2, 4}, 3},
      {"2, 3", {2, 3}, 1},
      {"1 to 5", {1, 2, 3, 4, 5}, 6},
      {"a key below one takes a place", {0, 1, 2}, 4},
  };
  for (const Caso& caso : casos) {
    Exec("DELETE FROM POSIBLECLIENTE");
    for (int k : caso.claves) Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (" + std::to_string(k) + ")");
    TPosibleCliente p;
    EXPECT_EQ(p.NuevoCodigo(Query()).AsInt64(), caso.libre) << caso.que;
    Deshacer();
  }
  Exec("DELETE FROM POSIBLECLIENTE");
  // The loop runs inside the server, so filling 9,998 keys costs one statement instead of 9,998.
  Exec("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 9998) DO BEGIN "
       "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (:i); i = i + 1; END END");
  TPosibleCliente p;
  EXPECT_EQ(p.NuevoCodigo(Query()).AsInt64(), TPosibleCliente::kUltimoCodigo) << "1 to 9,998 taken";
  Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (9999)");
  // The answer is the same before and after key 9999 is stored, so at the ceiling a caller can't
  // take the returned number as free.
  EXPECT_EQ(p.NuevoCodigo(Query()).AsInt64(), TPosibleCliente::kUltimoCodigo) << "whether free or not";
}

TEST_F(PosiblesTest, ProspectInsertAndUpdateForms) {
  const std::string fila =
      "SELECT NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, VENDEDOR_CLI, FECHAALTA, CLIENTE_, TIPODOCUMENTO "
      "FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 50";
  TPosibleCliente p;
  p.Limpiar();
  p.Datos().PosibleCliente = 50;
  p.Datos().Nombre = "Nuevo";
  p.Datos().NombreProvincia = "texto propio";
  p.Datos().FechaAlta = 0;
  p.Datos().TipoDocumento = "CIF";
  // The stored PROVINCIA comes from this object's name and not from the prospect's own text, which
  // is why "texto propio" does not reach the row and the column is empty.
  p.GetProvincia().Datos().Provincia = 46;  // set by key, never loaded: no name
  // A seller of "0" stands for no seller and is stored as NULL.
  p.GetVendedor().DatosUsuario().Vendedor = "0";
  EXPECT_EQ(p.Insertar(Sql()), 1);
  EXPECT_GT(p.Datos().FechaAlta, 0) << "the insert fills a date of 0";
  EXPECT_EQ(Filas(fila), (TFilas{{"Nuevo", "", "España", "46", "724", "NULL", Hoy(), "NULL", "CIF"}}));

  TPosibleCliente leido;
  leido.Datos().PosibleCliente = 50;
  ASSERT_EQ(leido.Consultar(Query()), 1);
  EXPECT_EQ(leido.Datos().NombreProvincia, "");
  EXPECT_EQ(leido.NumeroCliente(), 0);
  leido.GetVendedor().DatosUsuario().Vendedor = "02";
  // On the update, zero codes become NULL while the emptied country name is stored as an empty
  // text, not as NULL.
  leido.GetProvincia().Datos().Provincia = 0;
  leido.GetPais().Datos().Pais = 0;
  leido.GetPais().Datos().Nombre = "";
  // A date-time counts days, so 0.75 is 18:00. The stored value shows the day alone, 29/02/2024.
  leido.Datos().FechaAlta = EncodeDate(2024, 2, 29) + 0.75;
  leido.NumeroCliente() = 3;
  EXPECT_EQ(leido.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"Nuevo", "", "", "NULL", "NULL", "02", "29/02/2024", "3", "CIF"}}));
  EXPECT_TRUE(leido.GetCargado());

  // A prospect that became a customer keeps it through load and update.
  TPosibleCliente convertido;
  // Prospect 2 carries customer 3 in the demo data. The load puts that number in the customer
  // object too.
  convertido.Datos().PosibleCliente = 2;
  ASSERT_EQ(convertido.Consultar(Query()), 1);
  EXPECT_EQ(convertido.NumeroCliente(), 3);
  EXPECT_EQ(convertido.GetCliente().Datos().Cliente, 3);
  // Unlike the insert, the update does not replace a date of 0 with today. It stores day zero of
  // the date-time count, 30/12/1899.
  convertido.Datos().FechaAlta = 0;
  convertido.Modificar(Sql());
  EXPECT_EQ(Filas("SELECT CLIENTE_, FECHAALTA FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 2"),
            (TFilas{{"3", "30/12/1899"}}));
  EXPECT_EQ(convertido.GetDescripcion(), "Lucía Martín");
}

TEST_F(PosiblesTest, ProspectRowsOfEveryWidth) {
  TPosibleCliente p;
  p.Datos().TipoDocumento = "previo";
  // Values set before the read show what the row leaves alone: this number meets a NULL CLIENTE_,
  // and the document type meets a row without its column. An object reused for a second read can
  // therefore keep data of the first.
  p.NumeroCliente() = 8;
  Abrir("SELECT POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, PROVINCIA_, PAIS_, "
        "EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, CAST(NULL AS VARCHAR(10)) AS OBSERVACIONES, VENDEDOR_CLI, "
        "FECHAALTA, CLIENTE_ FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 1");
  p.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(p.GetErrorLectura(), "");
  EXPECT_EQ(p.Datos().TipoDocumento, "previo") << "a row without the column leaves it";
  EXPECT_EQ(p.Datos().Observaciones, "");
  EXPECT_EQ(p.NumeroCliente(), 8) << "a NULL customer leaves it";
  EXPECT_EQ(p.GetPais().Datos().Pais, 724);
  EXPECT_EQ(p.GetProvincia().GetPais().Datos().Pais, 724);
  EXPECT_EQ(p.GetVendedor().DatosUsuario().Vendedor, "01");
  EXPECT_TRUE(p.GetCargado());

  TPosibleCliente incompleto;
  // DIRECCION is missing, so the read stops there after taking the name. The error text carries
  // the column's name.
  Abrir("SELECT POSIBLECLIENTE_, NIF, NOMBRE FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 1");
  incompleto.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(incompleto.Datos().Nombre, "Cafetería La Plaza");
  EXPECT_NE(incompleto.GetErrorLectura().find("DIRECCION"), std::string::npos) << incompleto.GetErrorLectura();
  EXPECT_TRUE(incompleto.GetNuevo()) << "the flags stay";
  // Refusing the update keeps a partly read prospect from overwriting columns it did not read.
  EXPECT_THROW(incompleto.Modificar(Sql()), std::runtime_error);
}

TEST_F(PosiblesTest, ProspectiveSupplierInsertAndUpdateForms) {
  const std::string fila =
      "SELECT NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, VENDEDOR_PRO, FECHAALTA, PROVEEDOR_ FROM POSIBLEPROVEEDOR "
      "WHERE POSIBLEPROVEEDOR_ = 'PP09'";
  TPosibleProveedor p;
  p.Limpiar();
  p.Datos().PosibleProveedor = "PP09";
  p.Datos().Nombre = "Aceites";
  // Here the prospect's own province and country texts are what is stored, while for a prospective
  // customer the names come from the province and country objects.
  p.Datos().Provincia = "Jaén";
  p.Datos().Pais = "España";
  p.Datos().FechaAlta = EncodeDate(2020, 1, 1);
  p.GetProvincia().Datos().Provincia = 23;
  p.GetVendedor().DatosUsuario().Vendedor = "";
  EXPECT_EQ(p.Insertar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"Aceites", "Jaén", "España", "23", "724", "NULL", Hoy(), "NULL"}}))
      << "today whatever the prospect held; its own province and country texts";

  TPosibleProveedor leido;
  leido.Datos().PosibleProveedor = "PP09";
  ASSERT_EQ(leido.Consultar(Query()), 1);
  // The insert ignored the date it was given, but the update writes the one held: noon of 1
  // January 2020 is stored as 01/01/2020.
  leido.Datos().FechaAlta = EncodeDate(2020, 1, 1) + 0.5;
  leido.GetProveedor().Datos().Proveedor = "P001";
  leido.GetVendedor().DatosUsuario().Vendedor = "03";
  EXPECT_EQ(leido.Modificar(Sql()), 1);
  EXPECT_EQ(Filas(fila), (TFilas{{"Aceites", "Jaén", "España", "23", "724", "03", "01/01/2020", "P001"}}));

  TPosibleProveedor largo;
  largo.Datos().PosibleProveedor = "CODIGOLARGO";
  EXPECT_EQ(largo.Consultar(Query()), 0);
}

TEST_F(PosiblesTest, AProspectiveSupplierTurnedIntoASupplier) {
  TPosibleProveedor posible;
  posible.Datos().PosibleProveedor = "PP01";
  ASSERT_EQ(posible.Consultar(Query()), 1);
  // A supplier stores the names held by its province and country objects, so both are loaded by
  // their codes before the supplier is filled from the prospect.
  posible.GetProvincia().Consultar(Query());
  posible.GetPais().Consultar(Query());

  TProveedor proveedor;
  proveedor.Limpiar();
  proveedor.AsignarDePosibleProveedor(posible);
  EXPECT_EQ(proveedor.Datos().Proveedor, "PP01");
  EXPECT_EQ(proveedor.Datos().FechaAlta, Today());
  TProveedor existente;
  // The supplier takes over the prospect's code, so a separate object checks that no supplier has
  // it yet. Loading into the filled one would replace its data if a row existed.
  existente.Datos().Proveedor = proveedor.Datos().Proveedor;
  EXPECT_EQ(existente.Consultar(Query()), 0) << "the code is free";
  EXPECT_EQ(proveedor.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT NOMBRE, NIF, PROVINCIA, PAIS, PROVINCIA_, PAIS_, VENDEDOR_PRO, EMAIL, TIPOIVA, ACTIVO, "
                  "INTST_TIPO, FECHAALTA FROM PROVEEDOR WHERE PROVEEDOR_ = 'PP01'"),
            (TFilas{{"Cafés del Sur", "B41000003", "Sevilla", "España", "41", "724", "01",
                     "ventas@cafesdelsur.example", "1", "S", "I", Hoy()}}));

  // The link back to the new supplier is a separate step: neither the assignment nor the insert is
  // given the job here, so the prospect has to be updated afterwards.
  posible.GetProveedor().Datos().Proveedor = "PP01";
  posible.Modificar(Sql());
  TPosibleProveedor releido;
  releido.Datos().PosibleProveedor = "PP01";
  ASSERT_EQ(releido.Consultar(Query()), 1);
  EXPECT_EQ(releido.GetProveedor().Datos().Proveedor, "PP01");
}

}  // namespace
