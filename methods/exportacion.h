// What the export methods share: paging with the page sizes of the settings file,
// and the walk that turns each row of a query into one JSON object of the answer.
//
//   const TPagina pagina(c.TamanoPagina(kPaginaItems), iIteracion);
//   TConsulta consulta(pagina.Select() + " CB.CODIGO_ …");
//   Exportar(c, consulta, FormatoCodigoBarras(), lista);
//   if (!lista.empty()) c.Log(TNivelLog::Correcto, "Exportados … " + pagina.Rango(lista.size()));
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "methods/llamada.h"
#include "service/ajustes_defecto.h"

class TConsulta;
class TFormatoJSON;
class TListaJSON;

// The page sizes of the settings file.
inline constexpr TPaginado kPaginaArticulos{"NumArticulos", ajustes_defecto::kNumArticulos};
inline constexpr TPaginado kPaginaItems{"NumItems", ajustes_defecto::kNumItems};

// One page of an export: `tamano` rows after skipping tamano × indice. The index
// counts from 0 and is used as it comes: a negative one gives a negative skip,
// which the database refuses.
class TPagina {
 public:
  TPagina(std::int32_t tamano, std::int32_t indice)
      : FTamano(tamano), FSalto(static_cast<std::int64_t>(tamano) * indice) {}

  std::int64_t Salto() const { return FSalto; }
  // "SELECT FIRST <tamano> SKIP <salto>".
  std::string Select() const;
  // The rows sent, as the success lines give them: "del <salto> al <salto + elementos>".
  std::string Rango(std::size_t elementos) const;

 private:
  std::int32_t FTamano;
  std::int64_t FSalto;
};

// The active-article rule on the articles of `alias` ("" for none), as two
// conditions a method adds one or both of: started (no start date, or not later
// than today) and not ended (no end date, the ERP's empty date 30/12/1899, or
// later than today). Each is one line beginning "AND ".
std::string CondicionAlta(std::string_view alias);
std::string CondicionSinBaja(std::string_view alias);

// " de la familia <familia>" for a success line, or "" for an empty family.
std::string DeLaFamilia(const std::string& familia);

// The success line of a page that has elements: antes + "del <s> al <e>" + despues.
void LogPagina(const TLlamada& c, const TPagina& pagina, std::size_t elementos, const std::string& antes,
               const std::string& despues = {});

// The success line of an export that names a single element apart: none for no
// element, `uno` for one, varios + count + resto for more.
void LogContados(const TLlamada& c, std::size_t elementos, const std::string& uno, const std::string& varios,
                 const std::string& resto);

// Runs `consulta` forward-only on the call's statement (TLlamada::Sentencia) and appends one object per
// row, mapped by `formato` (with `deLlamada` for its keys without column). A
// failure leaves in `lista` the objects appended before it.
void Exportar(TLlamada& c, const TConsulta& consulta, const TFormatoJSON& formato, TListaJSON& lista,
              const nlohmann::ordered_json* deLlamada = nullptr);
