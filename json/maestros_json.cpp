/*
 * Defines the key tables of the master lists, each pairing JSON keys with columns and, for derived
 * values, with the SQL expression that yields them. Each table is a static built on first call and
 * handed out by constant reference, so all callers share it.
 */
#include "json/maestros_json.h"

#include "json/registro_json.h"

namespace {
using T = TTipoValorJSON;
}  // namespace

const TFormatoJSON& FormatoRuta() {
  // "nombre" is selected from DESCRIPCION_RUTA, while the field goes by NOMBRE.
  static const TFormatoJSON f({{"ruta_", "RUTA_"}, {"nombre", "NOMBRE", T::Texto, "DESCRIPCION_RUTA"}});
  return f;
}

const TFormatoJSON& FormatoFormaEnvio() {
  static const TFormatoJSON f({{"formaenvio_", "FORMAENVIO_"}, {"nombre", "NOMBRE", T::Texto, "DESCRIPCION"}});
  return f;
}

// iva_rep: "S" for the VAT type of the article '^REP' (the join finds it), read
// exactly: a code that only compares equal with trailing blanks is not it.
const TFormatoJSON& FormatoIva() {
  // Columns carry the table's name because the article is joined in as A. The length test turns
  // '^REP' plus a blank, 5 characters, into 'N'; a row with no article joined has nulls in A and
  // also falls to 'N'.
  static const TFormatoJSON f({{"iva_", "IVA_", T::EnteroTexto, "IVA.IVA_"},
                               {"iva", "IVA", T::Decimal, "IVA.IVA"},
                               {"rec", "REC", T::Decimal, "IVA.REC"},
                               {"iva_rep", "IVA_REP", T::Texto,
                                "CASE WHEN A.ARTICULO_ = '^REP' AND CHAR_LENGTH(A.ARTICULO_) = 4 THEN 'S' ELSE 'N' END"}});
  return f;
}

const TFormatoJSON& FormatoMagnitud() {
  static const TFormatoJSON f({{"magnitud_", "MAGNITUD_"},
                               {"nombre", "DESCRIPCION"},
                               {"porcajas", "PORCAJAS"},
                               {"sexagesimal", "SEXAGESIMAL"}});
  return f;
}

const TFormatoJSON& FormatoFamilia() {
  static const TFormatoJSON f({{"familia_", "FAMILIA_"}, {"nombre", "NOMBRE"}});
  return f;
}

const TFormatoJSON& FormatoSubfamilia() {
  static const TFormatoJSON f({{"subfamilia_", "SUBFAMILIA_"}, {"familia_", "FAMILIA_"}, {"nombre", "NOMBRE"}});
  return f;
}

const TFormatoJSON& FormatoFormaPago() {
  static const TFormatoJSON f({{"formapago_", "FORMAPAGO_", T::EnteroTexto},
                               {"nombre", "DESCRIPCION"},
                               {"vencimientos", "NVENCIMIENTOS"},
                               {"tipopago", "TIPOPAGO"},
                               {"dia1", "DIA1"}});
  return f;
}

const TFormatoJSON& FormatoAlmacen() {
  static const TFormatoJSON f({{"almacen_", "ALMACEN_"}, {"nombre", "NOMBRE"}, CampoIdDispositivo()});
  return f;
}

// A null TAVENOR also takes the ELSE branch, so whatever IDDISPOSITIVO still holds stays hidden.
TCampoJSON CampoIdDispositivo() {
  return {"id_dispositivo", "ID_DISPOSITIVO", T::Texto, "CASE WHEN TAVENOR = 'S' THEN IDDISPOSITIVO ELSE '' END"};
}
