// Calling the export methods as the mobile clients do (a POST of the quoted method
// name with every input in "_parameters", the login object first, dates as
// "yyyy-MM-dd HH:mm:ss.SSS"), in the session of a seller's login; and the shared
// company filled with the deterministic catalogue of erp/.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"

// An export's answer: [error, list] on a 200, the whole body otherwise (for a
// method with another result, `lista` is that result).
struct TExportado {
  int estado = 0;
  std::string error;
  nlohmann::ordered_json lista;
  nlohmann::ordered_json cuerpo;
  std::string bruto;  // the answer's bytes
};

class TClienteExportaciones {
 public:
  // Logs in to `empresa` as ana.
  TClienteExportaciones(TEntornoServicio& entorno, std::string empresa);

  // `metodo` with the login object and then `entradas`.
  TExportado Llamar(const std::string& metodo, const nlohmann::ordered_json& entradas = nlohmann::ordered_json::array(),
                    bool conSesion = true) const;
  // A write as the clients send it: `url` in the path, `cuerpo` the body values
  // (one alone is sent bare, more in "_parameters"); [outputs…, result] as for an
  // export.
  TExportado Escribir(const std::string& metodo, const std::vector<std::string>& url,
                      const std::vector<nlohmann::ordered_json>& cuerpo, bool conSesion = true) const;
  // Every page of a paged method, from page 0 up to the first empty one; the
  // inputs of page p are entradas(p). Fails the test on an error.
  nlohmann::ordered_json TodasLasPaginas(const std::string& metodo,
                                         const std::function<nlohmann::ordered_json(int)>& entradas) const;

  // Sets a page size of the settings file ("NumArticulos", "NumItems").
  void TamanoPagina(const char* clave, int tamano) const;

  const nlohmann::ordered_json& LoginJSON() const { return login_; }
  TEntornoServicio& Entorno() const { return entorno_; }
  const std::string& Empresa() const { return empresa_; }

 private:
  TEntornoServicio& entorno_;
  std::string empresa_;
  TClienteMetodos cliente_;
  nlohmann::ordered_json login_;
  std::string sesion_;
};

// The service's surroundings with the company "CATALOGO", filled once for the
// test program with the deterministic catalogue. Tests only read it.
inline constexpr const char* kCatalogo = "CATALOGO";
TEntornoServicio& EntornoCatalogo();

// A date-time input as the clients write it.
inline constexpr const char* kFechaCliente = "2024-01-01 00:00:00.000";

// The filter object of the breakdown exports over every article code "A…".
nlohmann::ordered_json DatosDesgloses(const char* familia, const char* tipo, int pagina = 0);

// The filter object of the article export.
nlohmann::ordered_json DatosArticulos(const char* desde, const char* hasta, const char* familia, const char* almacenes,
                                      int pagina = 0, int inactivos = 0);

// Every catalogue method with inputs that find rows in the catalogue company (its
// routes and payment forms are the demo data's).
struct TMetodoCatalogo {
  const char* nombre;
  nlohmann::ordered_json entradas;
};
const std::vector<TMetodoCatalogo>& MetodosCatalogo();

// A suite on the catalogue: a seller's session, and the default page sizes before
// each test.
class TCatalogoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  static TClienteExportaciones* cliente_;
};

// The rows of `sql` on a company, each column as text (NULL as "<null>").
std::vector<std::vector<std::string>> Filas(TEntornoServicio& entorno, const std::string& empresa,
                                            const std::string& sql);

// The rows a document stored: for each table in `tablas`, its rows `donde` as
// "TABLE COLUMN=value …" lines (NULL as "<null>"), the columns in `sin` left out,
// the lines of a table sorted. For comparing what two saves wrote.
std::string FilasGuardadas(TEntornoServicio& entorno, const std::string& empresa, const std::vector<std::string>& tablas,
                           const std::string& donde, const std::vector<std::string>& sin);

// Fails unless `texto`, its answers one element per line (FormaFijada), equals the
// pinned file `nombre` under tests/methods/listas_fijadas; a differing text is
// written so under the build's folder (listas_fijadas/<nombre>) to diff with it.
void ComprobarFijado(const std::string& nombre, const std::string& texto);

// The statements this process sent while `accion` ran, one a line in order, as
// prepared ("?" for each parameter, a line break as a blank).
std::string SecuenciaSentencias(const std::function<void()>& accion);

// `base` with the keys of `cambios` set, or removed where they are null.
nlohmann::ordered_json Con(nlohmann::ordered_json base, const nlohmann::ordered_json& cambios);

// A sales line as the handheld clients send it: `cantidad` of `articulo` at 5,
// VAT 21, every key the sales saves read.
nlohmann::ordered_json LineaVentaEnviada(const std::string& articulo, int cantidad = 2);
// A sales document of customer 1, seller 01, series 1 and warehouse 01 dated
// `fecha`, with `lineas`, carrying every key the sales saves read (numbered by
// the series, not validated, no tariffs).
nlohmann::ordered_json DocumentoVentaEnviado(const std::string& fecha, const nlohmann::ordered_json& lineas);

// A stamp of the client's last edit ("timeupdate") later than any the server
// wrote before it and within the day ahead of its clock that a save admits: an
// hour past the local time.
std::string MarcaPosterior();

// The values of `clave` in the objects of `lista`, in order.
std::vector<std::string> Valores(const nlohmann::ordered_json& lista, const char* clave);
