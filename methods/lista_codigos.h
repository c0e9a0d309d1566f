// Lists of codes that clients send as comma text ("01,03"), and the SQL filter that
// matches a column against them, one bound parameter per code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TIBCustomStatement;
class TSQLStrings;

// Adds the condition that `columna` equals one of `n` codes without regard to case:
// the line " and ( 1=0 ", one line
// " OR UPPER(<columna>)=UPPER(CAST(:<prefijo><i> AS VARCHAR(8191)))" per code, then
// " )". Adds nothing for no codes. A code longer than 8191 characters makes the
// statement fail with a string truncation.
void AnadirFiltroCodigos(TSQLStrings& sql, std::string_view columna, std::string_view prefijo, std::size_t n);

// Binds the codes of AnadirFiltroCodigos, once the SQL text is complete.
void AsignarFiltroCodigos(TIBCustomStatement& sentencia, std::string_view prefijo,
                          const std::vector<std::string>& codigos);
