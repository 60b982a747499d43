"use strict";
console.log("fixture");
