// TPaginaClaves: the rows of a child or joined table for a page of owners, read
// in a few statements bound by the owners' keys instead of one per owner. The
// keys are cut into slices of at most TConsulta::kClavesPorLista; each slice is
// one statement: `cabeza`, "<conector> ((A = :P AND B = :P) OR …)", `cola`; a
// key of one column is "<conector> A IN (:P, …)"; either list padded as
// TConsulta::Tramos pads it (pages of any size give a few texts). It is the one
// way a page of owners is read by their keys: the details' page loads
// (TConjuntoDetalleBase::CargarPagina), the records by code
// (TRegistrosPorCodigo) and the objects of a page (TObjetoGestion::
// ConsultarPagina, ConsultarDistintos) all go through it.
// Dueno tells which owner the current row belongs to, from the key columns as
// the row names them (without the table's alias, or as the caller names them).
//
//   TPaginaClaves pagina({"L.TIPO_", "L.SERIE_", "L.NUMERO_"}, claves);
//   for (const TConsulta& c : pagina.Consultas("SELECT * FROM LINEASALIDA L", "WHERE", "ORDER BY …")) {
//     c.Abrir(query);
//     for (; !query.Eof(); query.Next()) if (const int i = pagina.Dueno(query); i >= 0) …
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "business/core/consulta.h"

class TIBCustomStatement;
class TRecorridoTramos;

class TPaginaClaves {
 public:
  // `claves[i]`: owner i's key, one value per column of `columnas`; owners may
  // share a key. `campos`: the key's columns as the rows name them, when not
  // the columns without their alias.
  TPaginaClaves(std::vector<std::string> columnas, std::vector<std::vector<TValorSQL>> claves,
                std::vector<std::string> campos = {});

  bool Vacia() const { return FClaves.empty(); }
  // While one lives on this thread, a page of more keys than one slice whose
  // first column holds integers is one statement: ranges of that column
  // (TRecorridoTramos), the rows of its keys the page does not hold passed by
  // (Dueno -1): the masters a whole day's documents name, read once for the
  // day in as many statements as a page of a few.
  //
  // The header rows of such a read, when one table gives them (TCabeceras), let
  // a page of more text keys of one column than one slice be one statement
  // too: where every key is a value of the headers' column of the key's name,
  // "<column> IN (SELECT <alias>.<name> FROM <table> <alias> WHERE <the read's
  // ranges>)".
  class TCabeceras {
   public:
    // `tabla` `alias` walked by `recorrido` on its key `columnas` (as the alias
    // names them).
    TCabeceras(std::string tabla, std::string alias, const TRecorridoTramos& recorrido,
               std::vector<std::string> columnas);
    // Keeps the text values of a header row.
    void Leer(TIBCustomStatement& fila);
    // The sub-select's statement for `claves` of the one column `columna`
    // (named `campo` in the rows), or none where a key is no header's value.
    std::optional<TConsulta> Consulta(const std::string& columna, const std::string& campo,
                                      const std::vector<std::vector<TValorSQL>>& claves, std::string_view cabeza,
                                      std::string_view conector, std::string_view cola) const;

   private:
    std::string FTabla, FAlias;
    const TRecorridoTramos& FRecorrido;
    std::vector<std::string> FColumnas;
    std::unordered_map<std::string, std::unordered_set<std::string>> FTextos;  // by column
    std::vector<int> FCamposTexto;  // the rows' text fields kept, by position (-1: none)
  };
  class TLecturaUnica {
   public:
    explicit TLecturaUnica(const TCabeceras* cabeceras = nullptr);
    ~TLecturaUnica();
    TLecturaUnica(const TLecturaUnica&) = delete;
    TLecturaUnica& operator=(const TLecturaUnica&) = delete;

   private:
    const TCabeceras* FAnteriores;
  };
  // One statement per slice of keys (one in all in a TLecturaUnica); none
  // without owners.
  std::vector<TConsulta> Consultas(std::string_view cabeza, std::string_view conector, std::string_view cola) const;
  // The first owner the current row names, or -1.
  int Dueno(TIBCustomStatement& fila) const;
  // Every owner the current row names.
  const std::vector<int>& Duenos(TIBCustomStatement& fila) const;
  // Whether the current row holds owner `i`'s key.
  bool EsDe(TIBCustomStatement& fila, int i) const;

 private:
  std::string TextoFila(TIBCustomStatement& fila) const;

  std::vector<std::string> FColumnas;  // as the statement names them
  std::vector<std::string> FCampos;    // as the rows name them
  std::vector<std::vector<TValorSQL>> FClaves;  // distinct
  std::vector<std::string> FTextos;              // per owner
  std::unordered_map<std::string, std::vector<int>> FPorTexto;
};
