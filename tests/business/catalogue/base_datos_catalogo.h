// The fixture of the catalogue tests: one demo company database for the whole
// binary, each test in its own transaction rolled back at its end, and small
// readers of stored values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/core/objeto_gestion.h"
#include "tests/support/company_database.h"

class BaseDatosCatalogo : public ::testing::Test {
 protected:
  static TCompanyTestDatabase& Db();
  static TIBQuery& Query() { return Db().Query(); }
  static TIBSQL& Sql() { return Db().Sql(); }
  static void Exec(const std::string& sql) { Db().Exec(sql); }

  void SetUp() override;
  void TearDown() override;

  static std::string Valor(const std::string& select) { return Db().Valor(select); }
  static std::string Fila(const std::string& select) { return Db().Fila(select); }
  static int Contar(const std::string& select) { return std::stoi(Valor(select)); }
  // The rows of `select`, each as Fila gives it, in the order the select gives.
  static std::vector<std::string> Filas(const std::string& select);

  // The properties of the breakdown fixtures: TALLA with values S and M, TONO with
  // R (Rojo), A (Azul) and V (Verde) in that ORDEN (not the codes' order); TALLA is
  // the first by code.
  static void PropiedadesTallaYTono();
  // Those properties and the article `articulo` with both (ART_PROP) and its row.
  static void ArticuloConTallaYTono(const std::string& articulo);
  // A stored breakdown of `articulo` with its TALLA and TONO values (either left
  // out when empty) and a DESG_ALMACEN row per warehouse code of `almacenes`.
  static void GuardarDesglose(const std::string& articulo, int numero, const std::string& talla,
                              const std::string& tono, const std::vector<std::string>& almacenes = {});
};

// An article with its classification objects, the way a holder keeps one.
struct ArticuloConObjetos {
  ArticuloConObjetos() { objetos.Adjuntar(articulo); }
  TObjetosArticulo objetos;
  TArticulo articulo;
};

struct Flags {
  bool nuevo, modificado, cargado;
};
void ExpectFlags(const TObjetoGestion& o, Flags f, const char* momento);
