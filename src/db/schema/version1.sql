/*
  Database of the water-order client.

  Run against a new, empty database whose default character set is UTF8.
  Statements end with ";"; procedures, functions and triggers sit inside
  SET TERM blocks. Text columns are VARCHAR so that no blank padding comes
  back to the client.

  Water year: stored as an index (YR, JAAR in the week table); index n is the
  water year "(n+1993)/(n+1994)", e.g. 20 is "2013/2014". The windows select
  rows by comparing YRDESCR with the year box text, so every view builds it
  in exactly that form.
*/

/* ---------------------------------------------------------------------- */
/* Errors                                                                 */
/* ---------------------------------------------------------------------- */

CREATE EXCEPTION E_BAD_ARGUMENT 'Invalid argument';

/* ---------------------------------------------------------------------- */
/* Lookups                                                                */
/* ---------------------------------------------------------------------- */

-- Numbered lookup rows: STARTDAY, MONTHS, FTPPATH, SHORTMONTHS.
CREATE TABLE T_LOOKUP (
  GRP    VARCHAR(25) NOT NULL,
  ID     INTEGER NOT NULL,
  DESCR  VARCHAR(60),
  CONSTRAINT PK_T_LOOKUP PRIMARY KEY (GRP, ID)
);

-- Lookup rows with text ids: WATERTYPES, ORDERTYPES, ORDERFORM, YESNO and
-- the stored settings of group SCHEME.
CREATE TABLE T_LOOKUPSTR (
  GRP    VARCHAR(25) NOT NULL,
  IDSTR  VARCHAR(25) NOT NULL,
  DESCR  VARCHAR(60),
  CONSTRAINT PK_T_LOOKUPSTR PRIMARY KEY (GRP, IDSTR)
);

/* ---------------------------------------------------------------------- */
/* Schemes, users, orders, weeks                                          */
/* ---------------------------------------------------------------------- */

CREATE TABLE T_SCHEME (
  SCHEME         SMALLINT NOT NULL,
  NAME           VARCHAR(45),
  TELNR          VARCHAR(35),
  FAXNR          VARCHAR(35),
  EMAIL          VARCHAR(80),
  STARTMNTH      SMALLINT,        -- MONTHS id
  STARTDAY       SMALLINT,        -- STARTDAY id: 0 Sunday, 1 Monday
  OPENTIME       VARCHAR(5),      -- "hh:mm"
  FTPREMOTEPATH  VARCHAR(80),     -- the scheme's folder on the FTP server
  CONSTRAINT PK_T_SCHEME PRIMARY KEY (SCHEME)
);

-- Everything below belongs to a scheme: deleting a scheme ("Empty tables?")
-- removes its users, orders and weeks, and a new scheme id carries them along.

-- One row per water user, scheme and water year. The used volumes are kept
-- by UPDATE_WATER_USED from the user's day and night orders.
CREATE TABLE T_USERS (
  SCHEME       SMALLINT NOT NULL,
  YR           SMALLINT NOT NULL,
  USERID       VARCHAR(10) NOT NULL,
  NAME         VARCHAR(45),
  AREA         DOUBLE PRECISION,   -- hectares
  QUOTA        INTEGER,            -- m3 per hectare
  INDQUOTAVOL  INTEGER,            -- industrial volume, m3
  QUOTAUSED    INTEGER,
  EXTRAVOL     INTEGER,
  EXTRAUSED    INTEGER,
  FLEXYVOL     INTEGER,
  FLEXYUSED    INTEGER,
  CONSTRAINT PK_T_USERS PRIMARY KEY (SCHEME, YR, USERID),
  CONSTRAINT FK_T_USERS_SCHEME FOREIGN KEY (SCHEME) REFERENCES T_SCHEME (SCHEME)
    ON DELETE CASCADE ON UPDATE CASCADE
);

-- Day and night orders: sixteen half-day slots of flow rate (Q, m3/hour)
-- and hours (H), from the first day of the order week to the same weekday
-- a week later. TOTALQ and TOTALH are written by the client; a cancel order
-- carries a negative TOTALQ. Orders do not reference T_USERS: the import may
-- store orders of a user id that is not (yet) a user of the year.
CREATE TABLE T_ORDERS (
  SCHEME     SMALLINT NOT NULL,
  YR         SMALLINT NOT NULL,
  USERID     VARCHAR(10) NOT NULL,
  WEEKNO     SMALLINT NOT NULL,     -- 1 to 53
  ORDERTYPE  VARCHAR(1) NOT NULL,   -- ORDERTYPES: O, A, K
  WATERTYPE  VARCHAR(1) NOT NULL,   -- WATERTYPES: K, E, F
  OPENTIME   VARCHAR(5),
  SOD1Q INTEGER, SOD1H SMALLINT,
  SON1Q INTEGER, SON1H SMALLINT,
  MADQ  INTEGER, MADH  SMALLINT,
  MANQ  INTEGER, MANH  SMALLINT,
  DIDQ  INTEGER, DIDH  SMALLINT,
  DINQ  INTEGER, DINH  SMALLINT,
  WODQ  INTEGER, WODH  SMALLINT,
  WONQ  INTEGER, WONH  SMALLINT,
  DODQ  INTEGER, DODH  SMALLINT,
  DONQ  INTEGER, DONH  SMALLINT,
  VRDQ  INTEGER, VRDH  SMALLINT,
  VRNQ  INTEGER, VRNH  SMALLINT,
  SADQ  INTEGER, SADH  SMALLINT,
  SANQ  INTEGER, SANH  SMALLINT,
  SOD2Q INTEGER, SOD2H SMALLINT,
  SON2Q INTEGER, SON2H SMALLINT,
  TOTALQ     INTEGER,
  TOTALH     SMALLINT,
  NOTE       VARCHAR(80),
  CONSTRAINT PK_T_ORDERS PRIMARY KEY (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE),
  CONSTRAINT FK_T_ORDERS_SCHEME FOREIGN KEY (SCHEME) REFERENCES T_SCHEME (SCHEME)
    ON DELETE CASCADE ON UPDATE CASCADE
);

-- Flow rate orders: one flow rate and hours for the week. TIMEVAL is the
-- time the order was written; the client never writes it.
CREATE TABLE T_QH (
  SCHEME     SMALLINT NOT NULL,
  YR         SMALLINT NOT NULL,
  USERID     VARCHAR(10) NOT NULL,
  WEEKNO     SMALLINT NOT NULL,
  ORDERTYPE  VARCHAR(1) NOT NULL,
  WATERTYPE  VARCHAR(1) NOT NULL,
  Q          INTEGER,      -- m3/hour
  H          SMALLINT,     -- hours
  TIMEVAL    TIMESTAMP,
  CONSTRAINT PK_T_QH PRIMARY KEY (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE),
  CONSTRAINT FK_T_QH_SCHEME FOREIGN KEY (SCHEME) REFERENCES T_SCHEME (SCHEME)
    ON DELETE CASCADE ON UPDATE CASCADE
);

-- Week time table of a scheme (SKEMA) and water year index (JAAR).
-- MNTH and YR are the calendar month and year the week counts to.
CREATE TABLE T_WEEKS (
  SKEMA    INTEGER NOT NULL,
  JAAR     INTEGER NOT NULL,
  PERIODE  SMALLINT NOT NULL,
  FROMDTE  DATE,
  TODTE    DATE,
  NOTE     VARCHAR(80),
  POSTDTE  DATE,            -- orders for the week are due by this date
  MNTH     INTEGER,         -- SHORTMONTHS id
  YR       INTEGER,
  CONSTRAINT PK_T_WEEKS PRIMARY KEY (SKEMA, JAAR, PERIODE),
  CONSTRAINT FK_T_WEEKS_SKEMA FOREIGN KEY (SKEMA) REFERENCES T_SCHEME (SCHEME)
    ON DELETE CASCADE ON UPDATE CASCADE
);

-- Numbers the upload files.
CREATE SEQUENCE UPLOAD_COUNTER;

/* ---------------------------------------------------------------------- */
/* Triggers                                                               */
/* ---------------------------------------------------------------------- */

SET TERM ^ ;

-- A flow rate order is stamped whenever it is written. Renumbering its
-- scheme (the cascade from T_SCHEME) is not a change of the order itself.
CREATE TRIGGER T_QH_TIMEVAL FOR T_QH
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
    NEW.TIMEVAL = CURRENT_TIMESTAMP;
  ELSE IF (NEW.SCHEME IS DISTINCT FROM OLD.SCHEME
           AND NEW.YR IS NOT DISTINCT FROM OLD.YR
           AND NEW.USERID IS NOT DISTINCT FROM OLD.USERID
           AND NEW.WEEKNO IS NOT DISTINCT FROM OLD.WEEKNO
           AND NEW.ORDERTYPE IS NOT DISTINCT FROM OLD.ORDERTYPE
           AND NEW.WATERTYPE IS NOT DISTINCT FROM OLD.WATERTYPE
           AND NEW.Q IS NOT DISTINCT FROM OLD.Q
           AND NEW.H IS NOT DISTINCT FROM OLD.H) THEN
    NEW.TIMEVAL = OLD.TIMEVAL;
  ELSE
    NEW.TIMEVAL = CURRENT_TIMESTAMP;
END^

SET TERM ; ^

/* ---------------------------------------------------------------------- */
/* Views                                                                  */
/* ---------------------------------------------------------------------- */

-- Schemes with the names of their start month and start day.
CREATE VIEW V_SCHEME (
  SCHEME, NAME, TELNR, FAXNR, EMAIL,
  STARTMNTH, STARTMNTHDESCR, STARTDAY, STARTDAYDESCR,
  OPENTIME, FTPREMOTEPATH
) AS
SELECT S.SCHEME, S.NAME, S.TELNR, S.FAXNR, S.EMAIL,
       S.STARTMNTH, M.DESCR, S.STARTDAY, D.DESCR,
       S.OPENTIME, S.FTPREMOTEPATH
  FROM T_SCHEME S
  LEFT JOIN T_LOOKUP M ON M.GRP = 'MONTHS' AND M.ID = S.STARTMNTH
  LEFT JOIN T_LOOKUP D ON D.GRP = 'STARTDAY' AND D.ID = S.STARTDAY;

-- Users with what they may use and what is left (NULL inputs count as 0):
--   QUOTAVOL      = AREA * QUOTA + INDQUOTAVOL            (allocation, m3)
--   QUOTAAVAIL    = QUOTAVOL - QUOTAUSED
--   QPERCENTUSED  = QUOTAUSED  * 100 / QUOTAVOL           (0 when QUOTAVOL is 0)
--   QPERCENTAVAIL = QUOTAAVAIL * 100 / QUOTAVOL           (0 when QUOTAVOL is 0)
--   EXTRAAVAIL    = EXTRAVOL - EXTRAUSED, FLEXYAVAIL = FLEXYVOL - FLEXYUSED
--                   (64-bit, so no overflow for any 32-bit inputs)
CREATE VIEW V_USERS (
  SCHEME, SCHEMENAME, YR, YRDESCR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL,
  QUOTAVOL, QUOTAUSED, QUOTAAVAIL, QPERCENTUSED, QPERCENTAVAIL,
  EXTRAVOL, EXTRAUSED, EXTRAAVAIL, FLEXYVOL, FLEXYUSED, FLEXYAVAIL
) AS
SELECT U.SCHEME, U.SCHEMENAME, U.YR,
       CAST((U.YR + 1993) || '/' || (U.YR + 1994) AS VARCHAR(60)),
       U.USERID, U.NAME, U.AREA, U.QUOTA, U.INDQUOTAVOL,
       U.QVOL, U.QUOTAUSED, U.QVOL - U.QUSED,
       CAST(IIF(U.QVOL = 0, 0, U.QUSED * 100 / U.QVOL) AS DOUBLE PRECISION),
       CAST(IIF(U.QVOL = 0, 0, (U.QVOL - U.QUSED) * 100 / U.QVOL) AS DOUBLE PRECISION),
       U.EXTRAVOL, U.EXTRAUSED,
       CAST(COALESCE(U.EXTRAVOL, 0) AS BIGINT) - COALESCE(U.EXTRAUSED, 0),
       U.FLEXYVOL, U.FLEXYUSED,
       CAST(COALESCE(U.FLEXYVOL, 0) AS BIGINT) - COALESCE(U.FLEXYUSED, 0)
  FROM (SELECT T.SCHEME, S.NAME AS SCHEMENAME, T.YR, T.USERID, T.NAME, T.AREA,
               T.QUOTA, T.INDQUOTAVOL, T.QUOTAUSED, T.EXTRAVOL, T.EXTRAUSED,
               T.FLEXYVOL, T.FLEXYUSED,
               CAST(COALESCE(T.AREA, 0) * COALESCE(T.QUOTA, 0)
                    + COALESCE(T.INDQUOTAVOL, 0) AS DOUBLE PRECISION) AS QVOL,
               CAST(COALESCE(T.QUOTAUSED, 0) AS DOUBLE PRECISION) AS QUSED
          FROM T_USERS T
          LEFT JOIN T_SCHEME S ON S.SCHEME = T.SCHEME) U;

-- Day and night orders with the year and the order and water type names.
CREATE VIEW V_ORDERS (
  SCHEME, YR, YRDESCR, USERID, WEEKNO,
  ORDERTYPE, ORDERTYPEDESCR, WATERTYPE, WATERTYPEDESCR, OPENTIME,
  SOD1Q, SOD1H, SON1Q, SON1H, MADQ, MADH, MANQ, MANH,
  DIDQ, DIDH, DINQ, DINH, WODQ, WODH, WONQ, WONH,
  DODQ, DODH, DONQ, DONH, VRDQ, VRDH, VRNQ, VRNH,
  SADQ, SADH, SANQ, SANH, SOD2Q, SOD2H, SON2Q, SON2H,
  TOTALQ, TOTALH, NOTE
) AS
SELECT O.SCHEME, O.YR, CAST((O.YR + 1993) || '/' || (O.YR + 1994) AS VARCHAR(60)),
       O.USERID, O.WEEKNO,
       O.ORDERTYPE, OT.DESCR, O.WATERTYPE, WT.DESCR, O.OPENTIME,
       O.SOD1Q, O.SOD1H, O.SON1Q, O.SON1H, O.MADQ, O.MADH, O.MANQ, O.MANH,
       O.DIDQ, O.DIDH, O.DINQ, O.DINH, O.WODQ, O.WODH, O.WONQ, O.WONH,
       O.DODQ, O.DODH, O.DONQ, O.DONH, O.VRDQ, O.VRDH, O.VRNQ, O.VRNH,
       O.SADQ, O.SADH, O.SANQ, O.SANH, O.SOD2Q, O.SOD2H, O.SON2Q, O.SON2H,
       O.TOTALQ, O.TOTALH, O.NOTE
  FROM T_ORDERS O
  LEFT JOIN T_LOOKUPSTR OT ON OT.GRP = 'ORDERTYPES' AND OT.IDSTR = O.ORDERTYPE
  LEFT JOIN T_LOOKUPSTR WT ON WT.GRP = 'WATERTYPES' AND WT.IDSTR = O.WATERTYPE;

-- Flow rate orders with their volume: VOLUME = Q * H in m3, 64-bit
-- (NULL parts count as 0).
CREATE VIEW V_QH (
  SCHEME, YR, YRDESCR, USERID, WEEKNO,
  ORDERTYPE, ORDERTYPEDESCR, WATERTYPE, WATERTYPEDESCR,
  Q, H, VOLUME, TIMEVAL
) AS
SELECT Q.SCHEME, Q.YR, CAST((Q.YR + 1993) || '/' || (Q.YR + 1994) AS VARCHAR(60)),
       Q.USERID, Q.WEEKNO,
       Q.ORDERTYPE, OT.DESCR, Q.WATERTYPE, WT.DESCR,
       Q.Q, Q.H, CAST(COALESCE(Q.Q, 0) AS BIGINT) * COALESCE(Q.H, 0), Q.TIMEVAL
  FROM T_QH Q
  LEFT JOIN T_LOOKUPSTR OT ON OT.GRP = 'ORDERTYPES' AND OT.IDSTR = Q.ORDERTYPE
  LEFT JOIN T_LOOKUPSTR WT ON WT.GRP = 'WATERTYPES' AND WT.IDSTR = Q.WATERTYPE;

-- Week time table with the short month name.
CREATE VIEW V_WEEKS (
  SKEMA, JAAR, PERIODE, FROMDTE, TODTE, NOTE, POSTDTE, MNTH, MNTHDESCR, YR
) AS
SELECT W.SKEMA, W.JAAR, CAST(W.PERIODE AS INTEGER), W.FROMDTE, W.TODTE, W.NOTE,
       W.POSTDTE, W.MNTH, M.DESCR, W.YR
  FROM T_WEEKS W
  LEFT JOIN T_LOOKUP M ON M.GRP = 'SHORTMONTHS' AND M.ID = W.MNTH;

/* ---------------------------------------------------------------------- */
/* Look-ups                                                               */
/* ---------------------------------------------------------------------- */

SET TERM ^ ;

/*
  One item of a comma list, as selection boxes read them: an item that is
  empty or holds a space, a control character, a comma or a double quote is
  enclosed in double quotes, with inner double quotes doubled. NULL is an
  empty item.
*/
CREATE FUNCTION COMMA_ITEM (S VARCHAR(60))
RETURNS VARCHAR(122)
DETERMINISTIC
AS
DECLARE I INTEGER = 1;
DECLARE N INTEGER;
DECLARE C VARCHAR(1) CHARACTER SET UTF8 COLLATE UTF8;
BEGIN
  S = COALESCE(S, '');
  N = CHAR_LENGTH(S);
  IF (N = 0) THEN
    RETURN '""';
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(S FROM I FOR 1);
    -- Code point order: everything below "!" is a space or a control character.
    IF (C < '!' OR C = ',' OR C = '"') THEN
      RETURN '"' || REPLACE(S, '"', '""') || '"';
    I = I + 1;
  END
  RETURN S;
END^

/*
  The look-ups below answer NULL when no row matches. Inputs are wider than
  the columns so that an over-long text simply finds nothing.
*/

-- ID of the T_LOOKUP row of the group with that description (the lowest,
-- should two rows share a description).
CREATE PROCEDURE GETT_LOOKUPID (GRPVAL VARCHAR(60), DESCRVAL VARCHAR(200))
RETURNS (IDVAL INTEGER)
AS
BEGIN
  IDVAL = NULL;
  SELECT FIRST 1 ID FROM T_LOOKUP
   WHERE GRP = :GRPVAL AND DESCR = :DESCRVAL
   ORDER BY ID
    INTO :IDVAL;
END^

-- IDSTR of the T_LOOKUPSTR row of the group with that description.
CREATE PROCEDURE GETT_LOOKUPSTRID (GRPVAL VARCHAR(60), DESCRVAL VARCHAR(200))
RETURNS (IDSTRVAL VARCHAR(25))
AS
BEGIN
  IDSTRVAL = NULL;
  SELECT FIRST 1 IDSTR FROM T_LOOKUPSTR
   WHERE GRP = :GRPVAL AND DESCR = :DESCRVAL
   ORDER BY IDSTR
    INTO :IDSTRVAL;
END^

-- DESCR of the T_LOOKUPSTR row with that group and id.
CREATE PROCEDURE GETT_LOOKUPSTRDESCR (GRPVAL VARCHAR(60), IDSTRVAL VARCHAR(60))
RETURNS (DESCRVAL VARCHAR(60))
AS
BEGIN
  DESCRVAL = NULL;
  SELECT DESCR FROM T_LOOKUPSTR
   WHERE GRP = :GRPVAL AND IDSTR = :IDSTRVAL
    INTO :DESCRVAL;
END^

/*
  Comma lists for selection boxes, "*ALL*" first when ADDALL is 1. RESULT is
  a text blob (a scheme may have thousands of users); no rows give an empty
  text. Items are gathered in a short buffer and moved to the blob in
  chunks, since every blob concatenation copies the whole blob. The comma
  is added with IF, not IIF: IIF(.., ',', '') gives CHAR(1), and its empty
  branch would come back as a blank.
*/

-- Descriptions of a T_LOOKUP group, by ID, or by DESCR when ORDERVAL says
-- so. ORDERVAL only chooses between the two; it never becomes SQL text.
CREATE PROCEDURE GETLOOKUPITEMS (GRPVAL VARCHAR(60), ADDALL SMALLINT, ORDERVAL VARCHAR(60))
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE BYDESCR SMALLINT;
DECLARE DESCR VARCHAR(60);
DECLARE ITEM VARCHAR(122);
DECLARE BUF VARCHAR(4000) = '';
DECLARE N INTEGER = 0;
BEGIN
  RESULT = '';
  BYDESCR = IIF(UPPER(TRIM(ORDERVAL)) = 'DESCR', 1, 0);
  IF (ADDALL = 1) THEN
  BEGIN
    BUF = '*ALL*';
    N = 1;
  END
  FOR SELECT L.DESCR FROM T_LOOKUP L
       WHERE L.GRP = :GRPVAL
       ORDER BY IIF(:BYDESCR = 1, L.DESCR, NULL), L.ID
        INTO :DESCR
  DO BEGIN
    ITEM = COMMA_ITEM(DESCR);
    IF (CHAR_LENGTH(BUF) + CHAR_LENGTH(ITEM) >= 3999) THEN
    BEGIN
      RESULT = RESULT || BUF;
      BUF = '';
    END
    IF (N > 0) THEN
      BUF = BUF || ',';
    BUF = BUF || ITEM;
    N = N + 1;
  END
  RESULT = RESULT || BUF;
END^

-- Descriptions of a T_LOOKUPSTR group, by IDSTR.
CREATE PROCEDURE GETLOOKUPSTRITEMS (GRPVAL VARCHAR(60), ADDALL SMALLINT)
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE DESCR VARCHAR(60);
DECLARE ITEM VARCHAR(122);
DECLARE BUF VARCHAR(4000) = '';
DECLARE N INTEGER = 0;
BEGIN
  RESULT = '';
  IF (ADDALL = 1) THEN
  BEGIN
    BUF = '*ALL*';
    N = 1;
  END
  FOR SELECT L.DESCR FROM T_LOOKUPSTR L
       WHERE L.GRP = :GRPVAL
       ORDER BY L.IDSTR
        INTO :DESCR
  DO BEGIN
    ITEM = COMMA_ITEM(DESCR);
    IF (CHAR_LENGTH(BUF) + CHAR_LENGTH(ITEM) >= 3999) THEN
    BEGIN
      RESULT = RESULT || BUF;
      BUF = '';
    END
    IF (N > 0) THEN
      BUF = BUF || ',';
    BUF = BUF || ITEM;
    N = N + 1;
  END
  RESULT = RESULT || BUF;
END^

-- User ids of a scheme and water year, by USERID.
CREATE PROCEDURE GET_USERS (SCHEMEID SMALLINT, YR SMALLINT, ADDALL SMALLINT)
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE USERID VARCHAR(10);
DECLARE ITEM VARCHAR(122);
DECLARE BUF VARCHAR(4000) = '';
DECLARE N INTEGER = 0;
BEGIN
  RESULT = '';
  IF (ADDALL = 1) THEN
  BEGIN
    BUF = '*ALL*';
    N = 1;
  END
  FOR SELECT U.USERID FROM T_USERS U
       WHERE U.SCHEME = :SCHEMEID AND U.YR = :YR
       ORDER BY U.USERID
        INTO :USERID
  DO BEGIN
    ITEM = COMMA_ITEM(USERID);
    IF (CHAR_LENGTH(BUF) + CHAR_LENGTH(ITEM) >= 3999) THEN
    BEGIN
      RESULT = RESULT || BUF;
      BUF = '';
    END
    IF (N > 0) THEN
      BUF = BUF || ',';
    BUF = BUF || ITEM;
    N = N + 1;
  END
  RESULT = RESULT || BUF;
END^

-- First and last day, month and calendar year of one week of the time
-- table; no row when the week is not in the table.
CREATE PROCEDURE GET_WEEK_DATES (SKEMAVAL INTEGER, JAARVAL INTEGER, PERIODEVAL INTEGER)
RETURNS (FROMDTEVAL DATE, TODTEVAL DATE, MNTHVAL INTEGER, YRVAL INTEGER)
AS
BEGIN
  FOR SELECT W.FROMDTE, W.TODTE, W.MNTH, W.YR FROM T_WEEKS W
       WHERE W.SKEMA = :SKEMAVAL AND W.JAAR = :JAARVAL AND W.PERIODE = :PERIODEVAL
        INTO :FROMDTEVAL, :TODTEVAL, :MNTHVAL, :YRVAL
  DO SUSPEND;
END^

/* ---------------------------------------------------------------------- */
/* Water used, week time table, copies                                    */
/* ---------------------------------------------------------------------- */

/*
  A user's used volumes are the sums of TOTALQ of the user's day and night
  orders of that scheme and water year, per water type: Quota (K) into
  QUOTAUSED, Extra (E) into EXTRAUSED, Flexy (F) into FLEXYUSED. Cancel orders
  carry negative totals and so reduce use; no orders give 0.
*/
CREATE PROCEDURE UPDATE_WATER_USED (SCHEME SMALLINT, YR SMALLINT, USERID VARCHAR(10))
AS
DECLARE QUSED BIGINT;
DECLARE EUSED BIGINT;
DECLARE FUSED BIGINT;
BEGIN
  SELECT COALESCE(SUM(IIF(O.WATERTYPE = 'K', O.TOTALQ, 0)), 0),
         COALESCE(SUM(IIF(O.WATERTYPE = 'E', O.TOTALQ, 0)), 0),
         COALESCE(SUM(IIF(O.WATERTYPE = 'F', O.TOTALQ, 0)), 0)
    FROM T_ORDERS O
   WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.USERID = :USERID
    INTO :QUSED, :EUSED, :FUSED;

  UPDATE T_USERS U
     SET U.QUOTAUSED = :QUSED, U.EXTRAUSED = :EUSED, U.FLEXYUSED = :FUSED
   WHERE U.SCHEME = :SCHEME AND U.YR = :YR AND U.USERID = :USERID;
END^

/*
  Lays out the week time table of a scheme and water year afresh:
  consecutive seven-day weeks from the start date, numbered from 1, for as
  long as a week starts before the same date one year later. Each week runs
  FROMDTE to FROMDTE + 6; its orders are due POSTDATE_OFFSET days before it
  starts; it counts to the calendar month and year of its first day.
  Without a start date nothing is changed.
*/
CREATE PROCEDURE GENDATA_T_WEEKS (SKEMAID SMALLINT, JAARVAL SMALLINT, STARTDATEVAL DATE,
                                  POSTDATE_OFFSET SMALLINT)
AS
DECLARE FROMDTE DATE;
DECLARE ENDDTE DATE;
DECLARE PERIODE SMALLINT = 1;
DECLARE OFFSETDAYS INTEGER;
BEGIN
  IF (SKEMAID IS NULL OR JAARVAL IS NULL OR STARTDATEVAL IS NULL) THEN
    EXCEPTION E_BAD_ARGUMENT 'The week time table needs a scheme, a water year and a start date';
  OFFSETDAYS = COALESCE(POSTDATE_OFFSET, 0);

  DELETE FROM T_WEEKS W WHERE W.SKEMA = :SKEMAID AND W.JAAR = :JAARVAL;

  FROMDTE = STARTDATEVAL;
  ENDDTE = DATEADD(1 YEAR TO STARTDATEVAL);
  WHILE (FROMDTE < ENDDTE) DO
  BEGIN
    INSERT INTO T_WEEKS (SKEMA, JAAR, PERIODE, FROMDTE, TODTE, NOTE, POSTDTE, MNTH, YR)
    VALUES (:SKEMAID, :JAARVAL, :PERIODE, :FROMDTE, :FROMDTE + 6, NULL,
            :FROMDTE - :OFFSETDAYS,
            EXTRACT(MONTH FROM :FROMDTE), EXTRACT(YEAR FROM :FROMDTE));
    FROMDTE = FROMDTE + 7;
    PERIODE = PERIODE + 1;
  END
END^

/*
  Copies the users of a scheme from one water year to another with their
  name, area and allocations. Users already in the target year are left as
  they are. The used volumes of a copied user start from that user's orders
  in the target year, which is 0 when there are none.
*/
CREATE PROCEDURE COPY_USERS (SCHEME INTEGER, FROMYR INTEGER, TOYR INTEGER)
AS
DECLARE USERID VARCHAR(10);
BEGIN
  FOR SELECT F.USERID FROM T_USERS F
       WHERE F.SCHEME = :SCHEME AND F.YR = :FROMYR
         AND NOT EXISTS (SELECT 1 FROM T_USERS T
                          WHERE T.SCHEME = F.SCHEME AND T.YR = :TOYR
                            AND T.USERID = F.USERID)
        INTO :USERID
  DO BEGIN
    INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL,
                         QUOTAUSED, EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)
    SELECT F.SCHEME, :TOYR, F.USERID, F.NAME, F.AREA, F.QUOTA, F.INDQUOTAVOL,
           0, F.EXTRAVOL, 0, F.FLEXYVOL, 0
      FROM T_USERS F
     WHERE F.SCHEME = :SCHEME AND F.YR = :FROMYR AND F.USERID = :USERID;
    EXECUTE PROCEDURE UPDATE_WATER_USED (:SCHEME, :TOYR, :USERID);
  END
END^

/*
  Replaces the day and night orders of week TOWEEK by copies of those of
  week FROMWEEK, for every user of the scheme and water year. Copying a week
  onto itself changes nothing. The caller brings the water used up to date.
*/
CREATE PROCEDURE COPY_ORDERS (SCHEME INTEGER, YR INTEGER, FROMWEEK INTEGER, TOWEEK INTEGER)
AS
BEGIN
  IF (FROMWEEK IS NULL OR TOWEEK IS NULL OR FROMWEEK = TOWEEK) THEN
    EXIT;

  DELETE FROM T_ORDERS O
   WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.WEEKNO = :TOWEEK;

  INSERT INTO T_ORDERS (
    SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, OPENTIME,
    SOD1Q, SOD1H, SON1Q, SON1H, MADQ, MADH, MANQ, MANH,
    DIDQ, DIDH, DINQ, DINH, WODQ, WODH, WONQ, WONH,
    DODQ, DODH, DONQ, DONH, VRDQ, VRDH, VRNQ, VRNH,
    SADQ, SADH, SANQ, SANH, SOD2Q, SOD2H, SON2Q, SON2H,
    TOTALQ, TOTALH, NOTE)
  SELECT
    O.SCHEME, O.YR, O.USERID, :TOWEEK, O.ORDERTYPE, O.WATERTYPE, O.OPENTIME,
    O.SOD1Q, O.SOD1H, O.SON1Q, O.SON1H, O.MADQ, O.MADH, O.MANQ, O.MANH,
    O.DIDQ, O.DIDH, O.DINQ, O.DINH, O.WODQ, O.WODH, O.WONQ, O.WONH,
    O.DODQ, O.DODH, O.DONQ, O.DONH, O.VRDQ, O.VRDH, O.VRNQ, O.VRNH,
    O.SADQ, O.SADH, O.SANQ, O.SANH, O.SOD2Q, O.SOD2H, O.SON2Q, O.SON2H,
    O.TOTALQ, O.TOTALH, O.NOTE
    FROM T_ORDERS O
   WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.WEEKNO = :FROMWEEK;
END^

-- The same for flow rate orders; the copies get a fresh time stamp.
CREATE PROCEDURE COPY_ORDERSQH (SCHEME INTEGER, YR INTEGER, FROMWEEK INTEGER, TOWEEK INTEGER)
AS
BEGIN
  IF (FROMWEEK IS NULL OR TOWEEK IS NULL OR FROMWEEK = TOWEEK) THEN
    EXIT;

  DELETE FROM T_QH Q
   WHERE Q.SCHEME = :SCHEME AND Q.YR = :YR AND Q.WEEKNO = :TOWEEK;

  INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, Q, H)
  SELECT Q.SCHEME, Q.YR, Q.USERID, :TOWEEK, Q.ORDERTYPE, Q.WATERTYPE, Q.Q, Q.H
    FROM T_QH Q
   WHERE Q.SCHEME = :SCHEME AND Q.YR = :YR AND Q.WEEKNO = :FROMWEEK;
END^

SET TERM ; ^
