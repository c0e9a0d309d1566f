// A record's JSON from its one declaration: the seller's keys and kinds, the same
// record from a row and from an object, and back into an object.
#include "json/registro_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "business/users/vendedor.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"

namespace {

using json = nlohmann::ordered_json;

const TCifrarJSON kCifrar = [](std::string_view pass) { return "<" + std::string(pass) + ">"; };

TEST(RegistroJSON, TheSellersKeysFollowItsDeclaration) {
  TVendedor v;
  v.DatosUsuario().Vendedor = "07";
  v.DatosUsuario().Login = "rosa";
  v.DatosUsuario().Pass = "secreta";
  v.Datos().Nombre = "Rosa";
  v.Datos().Comision = 12.5;
  v.Datos().AvisoAcciones = true;
  v.Datos().AvisoAntelacionMin = 15;
  v.Datos().TarifaMO2 = 1e15;
  v.Datos().Repartidor = true;
  v.GetMagnitud().Datos().Magnitud = "UD";
  EXPECT_EQ(TFormatoJSON(TVendedor::Declaracion()).DeObjeto(v, kCifrar).dump(),
            json::parse(R"({"vendedor_":"07","nombre":"Rosa","nombre_completo":"","comision":"12.5",
              "login":"rosa","pass":"<secreta>","departamento":"","aviso_acciones":"S",
              "aviso_antelacion_min":"15","google_calendar_id":"","magnitud_1":"UD","magnitud_2":"",
              "coste_1":"0","coste_2":"0","tarifa_1":"0","tarifa_2":"1E15","repartidor":"1"})")
                .dump());
  EXPECT_THROW(TFormatoJSON(TVendedor::Declaracion()).DeObjeto(v), std::logic_error);  // a password needs a scrambler
}

TEST(RegistroJSON, ARowAndItsObjectGiveOneRecordAndTheRecordGoesBack) {
  TCompanyTestDatabase db("registro_json", false);
  db.Exec("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION) VALUES ('TEC', 'Técnico')");
  db.Exec("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('VENTAS', 'Ventas')");
  const TFormatoJSON formato(TVendedor::Declaracion());
  TVendedor original;
  original.DatosUsuario().Vendedor = "09";
  original.Datos().Nombre = "Ñandú";
  original.Datos().Comision = 0.5;
  original.Datos().AvisoAntelacionMin = 30;
  original.Datos().Repartidor = true;
  original.GetPerfil().Datos().Perfil = "VENTAS";
  original.GetDepartamento().Datos().Departamento = "TEC";
  original.Insertar(db.Sql());

  TIBQuery& q = db.Query();
  q.Close();
  q.SQL().SetText("SELECT * FROM VENDEDOR WHERE VENDEDOR_ = '09'");
  q.Open();
  const json deFila = formato.DeFila(q, kCifrar);
  q.Close();
  EXPECT_EQ(deFila.dump(), formato.DeObjeto(original, kCifrar).dump());

  TVendedor copia;
  formato.AObjeto(deFila, copia);
  EXPECT_EQ(copia.Datos().Nombre, "Ñandú");
  EXPECT_EQ(copia.Datos().Comision, 0.5);
  EXPECT_EQ(copia.Datos().AvisoAntelacionMin, 30);
  EXPECT_TRUE(copia.Datos().Repartidor);
  EXPECT_EQ(copia.GetDepartamento().Datos().Departamento, "TEC");
  EXPECT_EQ(copia.DatosUsuario().Pass, "<>");  // a password travels scrambled: it comes back as sent
}

// A record without a business class: its key table gives the SELECT list and the
// record, with keys the call gives and keys left out for NULL.
TEST(RegistroJSON, AKeyTableMapsARowWithTheCallsValues) {
  const TFormatoJSON formato({{"codigo_", "CODIGO_"},
                              {"dias", "", TTipoValorJSON::Texto},
                              {"precio", "PRECIO", TTipoValorJSON::Decimal},
                              {"marca", "MARCA", TTipoValorJSON::Texto, "'<' || CODIGO_ || '>'"},
                              {"desde", "DESDE", TTipoValorJSON::Hora, {}, nullptr, true}});
  EXPECT_EQ(formato.ListaSelect("T"), "T.CODIGO_, T.PRECIO, '<' || CODIGO_ || '>' AS MARCA, T.DESDE");
  EXPECT_EQ(formato.ListaSelect(), "CODIGO_, PRECIO, '<' || CODIGO_ || '>' AS MARCA, DESDE");

  TScratchDatabase bd("registro_tabla");
  TIBTransaction transaccion(&bd.Database());
  TIBQuery q(&bd.Database(), &transaccion);
  q.SQL().SetText("SELECT " + formato.ListaSelect() +
                  " FROM (SELECT 'A1' AS CODIGO_, 2.5 AS PRECIO, TIME '09:30:00' AS DESDE FROM RDB$DATABASE"
                  " UNION ALL SELECT 'B2', NULL, NULL FROM RDB$DATABASE) ORDER BY 1");
  q.Open();
  const json dias = {{"dias", "1111100"}};
  EXPECT_EQ(formato.DeFila(q, dias).dump(),
            R"({"codigo_":"A1","dias":"1111100","precio":"2.5","marca":"<A1>","desde":"09:30:00"})");
  q.Next();
  EXPECT_EQ(formato.DeFila(q, dias).dump(), R"({"codigo_":"B2","dias":"1111100","precio":"0","marca":"<B2>"})");
  EXPECT_THROW(formato.DeFila(q, json::object()), json::out_of_range);
}

}  // namespace
