/* The connection attributes that the Vexa ODBC driver adds to the standard ones, for SQLSetConnectAttr and
   SQLGetConnectAttr. */
#ifndef VEXAODBC_H
#define VEXAODBC_H

/* Set only: 0 stops the trace log of the whole process, any other value starts it. */
#define SQL_ATTR_DRIVER_LOG 1001

/* Get: 1 when the server wants a second factor, else 0. Set: the token, as text. */
#define SQL_ATTR_TWO_FACTOR 1002

/* The same as SQL_ATTR_TXN_ISOLATION. Driver managers pass any value on under this number, so it also
   reaches the server's own level, SQL_TXN_READ_VERIFIED. */
#define SQL_ATTR_DRIVER_TXN_ISOLATION 1003
#define SQL_TXN_READ_VERIFIED 32

/* A 32-bit mask: 1 is fast select, 2 is fast insert. It can be set only before connecting. */
#define SQL_ATTR_FEATURE_OPTION 1004

/* Get: a 64-bit number. Set: a number, or its decimal text when a string length is given. */
#define SQL_ATTR_SQL_DIALECT 1005

#endif
