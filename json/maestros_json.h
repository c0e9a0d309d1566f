// The master lists the clients' documents refer to, one key table per record,
// each with the SELECT expressions of its derived keys.
#pragma once

class TFormatoJSON;
struct TCampoJSON;

const TFormatoJSON& FormatoRuta();        // RUTA
const TFormatoJSON& FormatoFormaEnvio();  // FORMAENVIO
const TFormatoJSON& FormatoIva();         // IVA joined with the article '^REP' as A
const TFormatoJSON& FormatoMagnitud();    // MAGNITUD
const TFormatoJSON& FormatoFamilia();     // FAMILIA
const TFormatoJSON& FormatoSubfamilia();  // SUBFAMILIA
const TFormatoJSON& FormatoFormaPago();   // FORMAPAGO
const TFormatoJSON& FormatoAlmacen();     // ALMACEN

// The key "id_dispositivo" of a record that a mobile device may own (warehouses,
// series): IDDISPOSITIVO while TAVENOR reads exactly 'S', otherwise "".
TCampoJSON CampoIdDispositivo();
